#include "BrevantKit.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

// The kit and the platform module are static QML modules: importing their
// plugins here links them into every program that calls registerKit.
Q_IMPORT_QML_PLUGIN(BrevantPlugin)
Q_IMPORT_QML_PLUGIN(VesmaraPlatformPlugin)

namespace brevant {

void registerKit(QQmlEngine& engine) {
    const QString modules = QStringLiteral("qrc:/qt/qml");
    if (!engine.importPathList().contains(modules)) engine.addImportPath(modules);
}

} // namespace brevant
