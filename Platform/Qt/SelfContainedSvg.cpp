#include "SelfContainedSvg.h"

#include <QBuffer>
#include <QImageWriter>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <initializer_list>

namespace vesmara::platform::qt {
namespace {

const QString xlinkNamespace = QStringLiteral("http://www.w3.org/1999/xlink");

bool isOneOf(QStringView name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [name](const char* each) { return name == QLatin1String(each); });
}

// Elements that load, embed or run something, dropped with their content.
bool isDroppedElement(QStringView name) {
    return isOneOf(name, {"script", "foreignObject", "font-face", "font-face-src", "font-face-uri", "font-face-format",
                          "font-face-name", "animation", "video", "audio", "iframe", "canvas", "handler", "listener",
                          "prefetch"});
}

bool isCssSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Whether CSS (a style sheet, a style attribute or a presentation
// attribute) names nothing but parts of its own document: every url() goes
// to "#id", and there is no @import, no @font-face and no escape, which
// could spell either in a way a plain search does not see.
bool namesOnlyItsDocument(QStringView css) {
    const QString lower = css.toString().toLower();
    if (lower.contains(u'\\') || lower.contains(QLatin1String("@import")) || lower.contains(QLatin1String("@font-face")))
        return false;
    for (qsizetype at = lower.indexOf(QLatin1String("url")); at >= 0; at = lower.indexOf(QLatin1String("url"), at + 3)) {
        qsizetype i = at + 3;
        while (i < lower.size() && isCssSpace(lower[i])) ++i;
        if (i >= lower.size() || lower[i] != u'(') continue;
        ++i;
        while (i < lower.size() && isCssSpace(lower[i])) ++i;
        if (i < lower.size() && (lower[i] == u'"' || lower[i] == u'\'')) ++i;
        while (i < lower.size() && isCssSpace(lower[i])) ++i;
        if (i >= lower.size() || lower[i] != u'#') return false;
    }
    return true;
}

// The bytes of a base64 data: address ("data:[type][;param];base64,...",
// spaces within the data allowed), or nothing.
std::optional<QByteArray> base64DataOf(QStringView reference) {
    const QStringView trimmed = reference.trimmed();
    if (!trimmed.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return std::nullopt;
    const qsizetype comma = trimmed.indexOf(u',');
    if (comma < 0 || !trimmed.first(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) return std::nullopt;
    QByteArray data;
    for (const QChar c : trimmed.sliced(comma + 1)) {
        if (isCssSpace(c)) continue;
        if (c.unicode() > 0x7F) return std::nullopt;
        data += static_cast<char>(c.unicode());
    }
    auto decoded = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

QString pngDataAddress(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

class Rewriter {
public:
    Rewriter(const QByteArray& svg, const std::function<QImage(const QByteArray&)>& decodeEmbedded)
        : reader_(svg), writer_(&out_), decodeEmbedded_(decodeEmbedded) {}

    std::optional<QByteArray> run() {
        bool seenRoot = false;
        while (!reader_.atEnd()) {
            switch (reader_.readNext()) {
            case QXmlStreamReader::StartElement:
                if (!seenRoot && reader_.name() != QLatin1String("svg")) return std::nullopt;
                seenRoot = true;
                if (++depth_ > maxSvgDepth) return std::nullopt;
                if (!startElement()) return std::nullopt;
                break;
            case QXmlStreamReader::EndElement:
                --depth_;
                if (skipping_ > 0) {
                    --skipping_;
                } else {
                    writer_.writeEndElement();
                }
                break;
            case QXmlStreamReader::Characters:
                if (skipping_ == 0) writer_.writeCharacters(reader_.text().toString());
                break;
            default:
                // The document type, processing instructions (an
                // <?xml-stylesheet?> is read from a file), comments and
                // entity references the reader could not resolve.
                break;
            }
        }
        if (reader_.hasError() || !seenRoot) return std::nullopt;
        return out_;
    }

private:
    // False when the document is to be refused as a whole.
    bool startElement() {
        if (skipping_ > 0) {
            ++skipping_;
            return true;
        }
        const QStringView name = reader_.name();
        if (isDroppedElement(name)) {
            skipping_ = 1;
            return true;
        }
        if (name == QLatin1String("style")) return style();
        if (name == QLatin1String("image")) {
            image();
            return true;
        }
        writeStart(nullptr);
        return true;
    }

    // A style sheet is kept whole or dropped whole.
    bool style() {
        const QString qualifiedName = reader_.qualifiedName().toString();
        const QXmlStreamNamespaceDeclarations namespaces = reader_.namespaceDeclarations();
        const QXmlStreamAttributes attributes = reader_.attributes();
        const QString css = reader_.readElementText(QXmlStreamReader::SkipChildElements);
        --depth_;  // its end was read with the text
        if (reader_.hasError()) return false;
        if (!namesOnlyItsDocument(css)) return true;
        writer_.writeStartElement(qualifiedName);
        writeNamespaces(namespaces);
        writeAttributes(attributes);
        writer_.writeCharacters(css);
        writer_.writeEndElement();
        return true;
    }

    // An <image> with a picture we decoded ourselves, or nothing.
    void image() {
        const QXmlStreamAttributes attributes = reader_.attributes();
        QImage picture;
        if (embeddedImages_ < maxEmbeddedImages) {
            for (const QXmlStreamAttribute& attribute : attributes) {
                if (attribute.name() != QLatin1String("href")) continue;
                if (const auto bytes = base64DataOf(attribute.value())) picture = decodeEmbedded_(*bytes);
                break;
            }
        }
        const QString address = picture.isNull() ? QString() : pngDataAddress(picture);
        if (address.isEmpty()) {
            skipping_ = 1;
            return;
        }
        ++embeddedImages_;
        writeStart(&address);
    }

    // The element as read, without what may refer outside; with `image`,
    // that data: address as its xlink:href (the attribute Qt reads).
    void writeStart(const QString* image) {
        writer_.writeStartElement(reader_.qualifiedName().toString());
        const QXmlStreamNamespaceDeclarations namespaces = reader_.namespaceDeclarations();
        writeNamespaces(namespaces);
        writeAttributes(reader_.attributes());
        if (image) {
            const bool declaresXlink = std::any_of(namespaces.begin(), namespaces.end(), [](const auto& declaration) {
                return declaration.prefix() == QLatin1String("xlink");
            });
            if (!declaresXlink) writer_.writeAttribute(QStringLiteral("xmlns:xlink"), xlinkNamespace);
            writer_.writeAttribute(QStringLiteral("xlink:href"), *image);
        }
    }

    void writeNamespaces(const QXmlStreamNamespaceDeclarations& namespaces) {
        for (const QXmlStreamNamespaceDeclaration& declaration : namespaces) {
            const QString prefix = declaration.prefix().toString();
            writer_.writeAttribute(prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix,
                                   declaration.namespaceUri().toString());
        }
    }

    void writeAttributes(const QXmlStreamAttributes& attributes) {
        for (const QXmlStreamAttribute& attribute : attributes) {
            const QStringView name = attribute.name();
            const QStringView value = attribute.value();
            if (name == QLatin1String("href")) {
                if (!value.trimmed().startsWith(u'#')) continue;
                writer_.writeAttribute(attribute.qualifiedName().toString(), value.trimmed().toString());
                continue;
            }
            if (name == QLatin1String("base") && attribute.prefix() == QLatin1String("xml")) continue;
            if (!namesOnlyItsDocument(value)) continue;
            writer_.writeAttribute(attribute.qualifiedName().toString(), value.toString());
        }
    }

    QXmlStreamReader reader_;
    QByteArray out_;
    QXmlStreamWriter writer_;
    const std::function<QImage(const QByteArray&)>& decodeEmbedded_;
    int depth_ = 0;
    int skipping_ = 0;  // depth within a dropped element, 0 outside
    int embeddedImages_ = 0;
};

} // namespace

std::optional<QByteArray> selfContainedSvg(const QByteArray& svg,
                                           const std::function<QImage(const QByteArray&)>& decodeEmbedded) {
    return Rewriter(svg, decodeEmbedded).run();
}

} // namespace vesmara::platform::qt
