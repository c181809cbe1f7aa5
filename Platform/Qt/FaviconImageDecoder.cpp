#include "FaviconImageDecoder.h"

#include "SelfContainedSvg.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <climits>

namespace vesmara::platform::qt {
namespace {

// Frames looked at in a file with several images.
constexpr int maxFrames = 16;

bool fits(const QSize& size) {
    return size.width() <= FaviconImageDecoder::maxDimension && size.height() <= FaviconImageDecoder::maxDimension;
}

// The raster format the bytes begin as, or null. These formats hold
// pictures only: nothing in them names a file or an address.
const char* rasterFormatOf(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) return "png";
    if (bytes.startsWith("\xFF\xD8\xFF")) return "jpeg";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return "gif";
    if (bytes.startsWith(QByteArray("\0\0\1\0", 4))) return "ico";
    if (bytes.startsWith("BM")) return "bmp";
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") return "webp";
    return nullptr;
}

// Reads the bytes with the reader of `format` alone: Qt would otherwise
// choose among all its readers by content, some of which (SVG, and the
// formats of other plugins a system may have) read other files or run
// programs.
QImage read(const QByteArray& bytes, const char* format) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);

    const int frames = std::min(std::max(reader.imageCount(), 1), maxFrames);
    QImage best;
    for (int frame = 0; frame < frames; ++frame) {
        if (frame > 0 && !reader.jumpToImage(frame)) break;
        // Sizes a format announces are checked before anything is
        // allocated; the rest after reading (Qt's own allocation limit
        // bounds that read).
        if (const QSize announced = reader.size(); announced.isValid() && !fits(announced)) continue;
        QImage image;
        if (!reader.read(&image) || image.isNull() || !fits(image.size())) continue;
        if (best.isNull() || qint64(image.width()) * image.height() > qint64(best.width()) * best.height())
            best = std::move(image);
    }
    return best;
}

QImage decodeRaster(const QByteArray& bytes) {
    const char* format = rasterFormatOf(bytes);
    return format ? read(bytes, format) : QImage();
}

} // namespace

QImage FaviconImageDecoder::decode(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    if (const char* format = rasterFormatOf(bytes)) return read(bytes, format);
    // Anything else may be an SVG document, drawn only once it can reach
    // nothing outside itself.
    const auto svg = selfContainedSvg(bytes, &decodeRaster);
    return svg ? read(*svg, "svg") : QImage();
}

QImage FaviconImageDecoder::decode(const std::string& bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return {};
    return decode(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

} // namespace vesmara::platform::qt
