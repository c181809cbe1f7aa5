#include "BrevantKit.h"

#include "KitBundle.h"
#include "Platform/Qt/PlatformServices.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

// The kit and the platform module are static QML modules: importing their
// plugins here links them into every program that calls registerKit.
Q_IMPORT_QML_PLUGIN(BrevantPlugin)
Q_IMPORT_QML_PLUGIN(VesmaraPlatformPlugin)

namespace brevant {

std::string registerKit(QQmlEngine& engine, const vesmara::platform::Bundle& mainBundle) {
    auto kitBundle = findKitBundle(kitBundleCandidates(mainBundle.resourceDirectory()));
    if (!kitBundle) return kitBundleMissingMessage();
    vesmara::platform::qt::PlatformServices::instanceFor(&engine)->setBundles(
        vesmara::platform::Bundle(mainBundle.identifier(), mainBundle.resourceDirectory()), std::move(*kitBundle));
    const QString modules = QStringLiteral("qrc:/qt/qml");
    if (!engine.importPathList().contains(modules)) engine.addImportPath(modules);
    return {};
}

} // namespace brevant
