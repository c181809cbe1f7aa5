#pragma once

#include <QByteArray>
#include <QImage>

#include <string>

namespace vesmara::platform::qt {

// Decodes a downloaded site icon with Qt's image readers (PNG, ICO, JPEG,
// GIF, SVG, WebP, ... whatever plugins are installed), the format told by
// the content, not by the address or the server. Reentrant.
class FaviconImageDecoder {
public:
    // Images wider or taller than this are refused before they are decoded.
    static constexpr int maxDimension = 4096;

    // The image, or a null image when the bytes do not decode or are too
    // large. Of a file with several images (an ICO with several sizes) the
    // largest is taken.
    static QImage decode(const QByteArray& bytes);
    static QImage decode(const std::string& bytes);
};

} // namespace vesmara::platform::qt
