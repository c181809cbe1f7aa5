#include "SymbolSet.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace vesmara::platform::qt {

namespace {

QString resourcePath(const QString& name) { return QStringLiteral(":/vesmara/symbols/%1.svg").arg(name); }

struct Palette {
    QColor shape;
    QColor glyph;
};

// Symbols whose multicolour rendering has colours of its own.
const QHash<QString, Palette>& multicolorPalettes() {
    static const QHash<QString, Palette> palettes = {
        {QStringLiteral("checkmark.circle.fill"), {QColor(0x34, 0xC7, 0x59), Qt::white}},
        {QStringLiteral("xmark.circle.fill"), {QColor(0x8E, 0x8E, 0x93), Qt::white}},
        {QStringLiteral("exclamationmark.triangle.fill"), {QColor(0xFF, 0xCC, 0x00), Qt::white}},
        {QStringLiteral("info.circle.fill"), {QColor(0x00, 0x7A, 0xFF), Qt::white}},
    };
    return palettes;
}

// The SVG text with both colour tokens replaced.
QByteArray recolored(QByteArray svg, const QByteArray& shape, const QByteArray& glyph) {
    svg.replace("glyphColor", glyph);
    svg.replace("currentColor", shape);
    return svg;
}

QByteArray colorText(const QColor& color) { return color.name(QColor::HexRgb).toLatin1(); }

void paintLayer(QPainter& painter, const QByteArray& svg, const QRectF& target, qreal opacity,
                QPainter::CompositionMode mode) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return;
    painter.save();
    painter.setOpacity(opacity);
    painter.setCompositionMode(mode);
    renderer.render(&painter, target);
    painter.restore();
}

} // namespace

bool SymbolSet::has(const QString& name) {
    return !name.isEmpty() && !name.contains(u'/') && QFile::exists(resourcePath(name));
}

QByteArray SymbolSet::svg(const QString& name) {
    if (!has(name)) return {};
    QFile file(resourcePath(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QImage SymbolSet::render(const QString& name, QSize size, const QColor& color, Rendering rendering) {
    const QByteArray source = svg(name);
    if (source.isEmpty() || size.isEmpty()) return {};

    QSvgRenderer probe(source);
    if (!probe.isValid()) return {};
    QSizeF natural = probe.viewBoxF().size();
    if (natural.isEmpty()) natural = QSizeF(24, 24);
    const QSizeF fitted = natural.scaled(QSizeF(size), Qt::KeepAspectRatio);
    const QRectF target((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2,
                        fitted.width(), fitted.height());

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const bool layered = source.contains("glyphColor");
    const qreal alpha = color.alphaF();
    QColor opaque = color;
    opaque.setAlphaF(1.0);
    const QByteArray ink = colorText(opaque);

    if (!layered) {
        QColor shape = opaque;
        if (rendering == Rendering::Multicolor)
            if (auto palette = multicolorPalettes().constFind(name); palette != multicolorPalettes().constEnd())
                shape = palette->shape;
        paintLayer(painter, recolored(source, colorText(shape), "none"), target, alpha,
                   QPainter::CompositionMode_SourceOver);
        return image;
    }

    switch (rendering) {
    case Rendering::Monochrome:
        paintLayer(painter, recolored(source, ink, "none"), target, 1.0, QPainter::CompositionMode_SourceOver);
        paintLayer(painter, recolored(source, "none", "#000000"), target, 1.0,
                   QPainter::CompositionMode_DestinationOut);
        break;
    case Rendering::Hierarchical:
        paintLayer(painter, recolored(source, ink, "none"), target, 0.3, QPainter::CompositionMode_SourceOver);
        paintLayer(painter, recolored(source, "none", "#000000"), target, 1.0,
                   QPainter::CompositionMode_DestinationOut);
        paintLayer(painter, recolored(source, "none", ink), target, 1.0, QPainter::CompositionMode_SourceOver);
        break;
    case Rendering::Multicolor: {
        Palette palette{opaque, Qt::white};
        if (auto found = multicolorPalettes().constFind(name); found != multicolorPalettes().constEnd())
            palette = *found;
        paintLayer(painter, recolored(source, colorText(palette.shape), "none"), target, 1.0,
                   QPainter::CompositionMode_SourceOver);
        paintLayer(painter, recolored(source, "none", colorText(palette.glyph)), target, 1.0,
                   QPainter::CompositionMode_SourceOver);
        break;
    }
    }
    if (alpha < 1.0) {
        // Apply the colour's own transparency to the finished symbol.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(image.rect(), QColor(0, 0, 0, qRound(alpha * 255)));
    }
    return image;
}

} // namespace vesmara::platform::qt
