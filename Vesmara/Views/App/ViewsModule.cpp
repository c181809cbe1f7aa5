#include "ViewsModule.h"

#include "AppServices.h"
#include "Brevant/BrevantKit.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

#include <unistd.h>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(VesmaraViewsPlugin)

namespace vesmara {

std::string registerViews(QQmlEngine& engine, AppServices& services) {
    if (auto problem = brevant::registerKit(engine, services.bundle()); !problem.empty()) return problem;
    engine.rootContext()->setContextProperty(QStringLiteral("appServices"), &services);
    services.setInAppBrowserAvailable(inAppBrowserCanRun(engine));
    return {};
}

std::string preloadViews(QQmlEngine& engine, const platform::Bundle& bundle, const QUrl& url) {
    if (auto problem = brevant::registerKit(engine, bundle); !problem.empty()) return problem;
    // The engine owns the component; its type data stays in the engine's
    // cache, where a later load of the address finds it.
    new QQmlComponent(&engine, url, QQmlComponent::Asynchronous, &engine);
    return {};
}

bool inAppBrowserCanRun(const QQmlEngine& engine) {
    // The engine's sandbox refuses to start for root and takes the whole
    // program down with it; only a run that switched the sandbox off on
    // purpose (the tests' and renders' loopback pages) may use it as root.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return false;
    // Installed: its QML module is on the import path (looked up as a
    // file, so nothing of the engine is loaded).
    const QStringList paths = engine.importPathList();
    return std::any_of(paths.begin(), paths.end(), [](const QString& path) {
        return QFileInfo::exists(path + QStringLiteral("/QtWebEngine/qmldir"));
    });
}

void prepareApplication() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    if (qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("remote-debugging")))
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}

// The font database is shared by every thread and guarded by Qt (each of
// its functions may be called from any thread); listing the families is
// the cheapest call that reads it in full.
FontDatabaseWarmUp::FontDatabaseWarmUp() : thread_([] { (void)QFontDatabase::families(); }) {}

FontDatabaseWarmUp::~FontDatabaseWarmUp() { thread_.join(); }

} // namespace vesmara
