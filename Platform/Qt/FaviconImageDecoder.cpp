#include "FaviconImageDecoder.h"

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

} // namespace

QImage FaviconImageDecoder::decode(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);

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

QImage FaviconImageDecoder::decode(const std::string& bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return {};
    return decode(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

} // namespace vesmara::platform::qt
