#include "ViewsModule.h"

#include "AppServices.h"
#include "Brevant/BrevantKit.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

#include <unistd.h>

Q_IMPORT_QML_PLUGIN(VesmaraViewsPlugin)

namespace vesmara {

std::string registerViews(QQmlEngine& engine, AppServices& services) {
    if (auto problem = brevant::registerKit(engine, services.bundle()); !problem.empty()) return problem;
    engine.rootContext()->setContextProperty(QStringLiteral("appServices"), &services);
    engine.rootContext()->setContextProperty(QStringLiteral("inAppBrowserCanRun"), inAppBrowserCanRun());
    return {};
}

bool inAppBrowserCanRun() {
    // The engine's sandbox refuses to start for root and takes the whole
    // program down with it; only a run that switched the sandbox off on
    // purpose (the tests' and renders' loopback pages) may use it as root.
    return ::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
}

void prepareApplication() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    if (qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("remote-debugging")))
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}

} // namespace vesmara
