#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>
#include <optional>

namespace vesmara::platform::qt {

// An SVG document from outside, rewritten so that drawing it can reach
// nothing but the document itself. Qt's SVG reader opens whatever file an
// <image> or an <?xml-stylesheet?> names (a path, or a file: address), which
// a hostile icon could use to read local files or to block on a pipe or a
// device; this leaves it nothing to open:
//
//  - the document type, processing instructions, comments and unresolved
//    entity references are dropped (entities the document declares itself
//    are expanded by the XML reader, within its limits);
//  - elements that load or run things (script, foreignObject, font-face and
//    its parts, animation, video, audio, iframe, canvas, handler, listener,
//    prefetch) are dropped with their content;
//  - a reference attribute (href in any namespace) stays only when it
//    points into the document ("#id"); xml:base goes;
//  - an attribute, or a <style> element, whose CSS names anything but
//    "#id" (url() of another address, @import, @font-face, or any escape
//    that could spell them) is dropped;
//  - an <image> stays only when it holds a base64 data: address whose bytes
//    `decodeEmbedded` decodes (the caller allows raster formats only, so an
//    SVG cannot hide inside); its picture is then written back as a PNG of
//    our own making. At most maxEmbeddedImages are kept.
//
// Nothing when the text is not a well-formed XML document whose root is
// <svg>, or when its elements nest deeper than maxSvgDepth.
std::optional<QByteArray> selfContainedSvg(const QByteArray& svg,
                                           const std::function<QImage(const QByteArray&)>& decodeEmbedded);

inline constexpr int maxSvgDepth = 64;
inline constexpr int maxEmbeddedImages = 16;

} // namespace vesmara::platform::qt
