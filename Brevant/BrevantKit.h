#pragma once

class QQmlEngine;

namespace brevant {

// Makes the QML modules Brevant and Vesmara.Platform importable in the
// engine. Call it once per engine before loading QML that imports them.
void registerKit(QQmlEngine& engine);

} // namespace brevant
