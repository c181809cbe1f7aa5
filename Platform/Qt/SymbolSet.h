#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace vesmara::platform::qt {

// Our own set of system symbols, one SVG per name (symbols/<name>.svg,
// compiled in as resources under :/vesmara/symbols).
//
// A symbol is drawn in "currentColor". A symbol may also have a glyph layer,
// painted in "glyphColor": the part that is cut out of a filled shape
// (the check of "checkmark.circle.fill"), drawn as a hole in monochrome, in
// full colour over a lighter shape in hierarchical rendering, and in the
// symbol's own colours in multicolour rendering.
class SymbolSet {
public:
    enum class Rendering { Monochrome, Hierarchical, Multicolor };

    static bool has(const QString& name);
    static QByteArray svg(const QString& name);

    // The symbol scaled to fit the size (device pixels), centred, transparent
    // around it; a null image for an unknown name or an empty size.
    static QImage render(const QString& name, QSize size, const QColor& color, Rendering rendering);
};

} // namespace vesmara::platform::qt
