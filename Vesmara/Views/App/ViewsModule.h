#pragma once

class QQmlEngine;

namespace vesmara {

// Makes Vesmara.Views (and the kit's modules it imports) importable in the
// engine. Call once per engine before loading the app's QML.
void registerViews(QQmlEngine& engine);

} // namespace vesmara
