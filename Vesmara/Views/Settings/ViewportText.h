#pragma once

#include "Model/Viewport.h"

#include <QString>

#include <optional>

namespace vesmara {

// A viewport as the screens pass it around: the empty text for absent,
// otherwise the case's name, "desktop", "tablet", "mobile" or "none". (The
// stored raw texts cannot serve here: `none` and absent both store as the
// empty text, and the pickers must tell them apart.)
QString viewportText(std::optional<Viewport> viewport);

// The viewport a text names; absent for the empty text and any other text.
std::optional<Viewport> viewportFromText(const QString& text);

} // namespace vesmara
