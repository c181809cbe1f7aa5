#include "ViewsModule.h"

#include "AppServices.h"
#include "Brevant/BrevantKit.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VesmaraViewsPlugin)

namespace vesmara {

std::string registerViews(QQmlEngine& engine, AppServices& services) {
    if (auto problem = brevant::registerKit(engine, services.bundle()); !problem.empty()) return problem;
    engine.rootContext()->setContextProperty(QStringLiteral("appServices"), &services);
    return {};
}

} // namespace vesmara
