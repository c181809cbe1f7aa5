#pragma once

#include <QByteArray>
#include <QImage>

#include <string>

namespace vesmara::platform::qt {

// Decodes a downloaded site icon with Qt's image readers: PNG, JPEG, GIF,
// ICO, BMP, WebP (where its plugin is installed) and SVG, the format told by
// the content, not by the address or the server; nothing else, whatever
// other plugins are installed. An SVG is first made self-contained (see
// selfContainedSvg): decoding opens no file and reaches no address.
// Reentrant.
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
