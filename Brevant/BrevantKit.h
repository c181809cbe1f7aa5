#pragma once

#include <string>

class QQmlEngine;

namespace vesmara::platform { class Bundle; }

namespace brevant {

// Makes the QML modules Brevant and Vesmara.Platform importable in the
// engine, with `mainBundle` as the Platform singleton's main bundle and the
// kit's own bundle found next to it (see KitBundle.h). Call it once per
// engine before loading QML that imports them. Returns why it could not
// (the kit's bundle is missing: kitBundleMissingMessage()), or the empty
// text; the program decides what to do about it.
[[nodiscard]] std::string registerKit(QQmlEngine& engine, const vesmara::platform::Bundle& mainBundle);

} // namespace brevant
