#include "ViewsModule.h"

#include "AppServices.h"
#include "Brevant/BrevantKit.h"

#include <QCoreApplication>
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

void prepareApplication() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    if (qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("remote-debugging")))
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}

} // namespace vesmara
