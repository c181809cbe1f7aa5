// Vesmara: choose the user agent and page layout your browser presents.
//
// This is where the app's parts are made, once, and handed down: the two
// stores, the bundle, the HTTP client and the services over them. The HTTP
// client loads its module (libcurl and its TLS) with the first request, so
// the first frame does not wait for it.

#include "AppServices.h"
#include "DesktopWebBrowser.h"
#include "Model/SharedDefaults.h"
#include "Platform/HttpModule.h"
#include "Transfer/Backups.h"
#include "Transfer/SettingsFile.h"
#include "ViewsModule.h"
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Start-up marks for measurements (steady-clock nanoseconds).
long long nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char* argv[]) {
    const long long mainAt = nowNanoseconds();
    vesmara::prepareApplication();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Vesmara"));
    QGuiApplication::setOrganizationDomain(QStringLiteral("vesmara.org"));
    // The desktop entry's name and the same icon it shows, so that the shell
    // pairs the window with the entry (on Wayland by the name, on X11 by the
    // window class "Vesmara" and the icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vesmara.Vesmara"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/org.vesmara.Vesmara.svg")));
    const vesmara::FontDatabaseWarmUp fonts;

    using namespace vesmara;
    auto bundle = platform::Bundle::forExecutable();
    // The services outlive the engine (its QML holds them): made after it,
    // they go before it.
    std::unique_ptr<AppGraph> graph;
    QQmlApplicationEngine engine;
    const QUrl mainQml(QStringLiteral("qrc:/qt/qml/Vesmara/Views/App/Main.qml"));
    // The window's QML is read on the engine's loading thread while the
    // stores open and the services are made.
    if (auto problem = preloadViews(engine, bundle, mainQml); !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    auto shared = SharedDefaults::openForApp(bundle.identifier());
    auto standard = shared.store ? openStandardDefaults(bundle.identifier()) : platform::OpenedStore{};
    for (const auto* opened : {&shared, &standard}) {
        if (!opened->store) {
            std::fprintf(stderr, "vesmara: %s\n", opened->error.c_str());
            return 1;
        }
    }
    // The first change a new version makes is preceded by a backup.
    auto sharedStore = std::make_unique<VersionBackupStore>(std::move(shared.store), programVersion());
    graph = std::make_unique<AppGraph>(std::move(sharedStore), std::move(standard.store), std::move(bundle),
                                       std::make_unique<platform::ModuleHttpClient>(), updates::Endpoints::configured(),
                                       std::make_unique<DesktopWebBrowser>());
    // VESMARA_SITE_ICONS=off: the per-site list looks up no site icons (for
    // runs that must not use the network).
    graph->services->setFetchesSiteIcons(qEnvironmentVariable("VESMARA_SITE_ICONS") != QLatin1String("off"));

    const long long engineAt = nowNanoseconds();
    if (auto problem = registerViews(engine, *graph->services); !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
                     Qt::QueuedConnection);
    engine.load(mainQml);

    // The window opens where it was last, or fitted to its screen, and is
    // shown only once it is there.
    std::vector<std::unique_ptr<WindowPlacement>> placements;
    for (QObject* object : engine.rootObjects()) {
        if (auto* window = qobject_cast<QQuickWindow*>(object)) {
            placements.push_back(std::make_unique<WindowPlacement>(*window, graph->services->standardDefaults()));
            placements.back()->place();
            window->show();
        }
    }

    const long long createdAt = nowNanoseconds();

    // For start-up measurements: end the moment the first frame is shown,
    // so the process's lifetime is its time to the first frame (no clean-up
    // of the background check or anything else is measured). Standard error
    // gets the marks on the way: main entered, the QML engine made, the
    // window created and shown, the first frame.
    if (QCoreApplication::arguments().contains(QStringLiteral("--quit-after-first-frame"))) {
        for (QObject* object : engine.rootObjects())
            if (auto* window = qobject_cast<QQuickWindow*>(object))
                QObject::connect(window, &QQuickWindow::frameSwapped, [=] {
                    std::fprintf(stderr, "startup-marks: %lld %lld %lld %lld\n", mainAt, engineAt, createdAt,
                                 nowNanoseconds());
                    std::fflush(stderr);
                    std::_Exit(0);
                });
    }
    const int status = QGuiApplication::exec();
    for (auto& placement : placements) placement->rememberNow();
    return status;
}
