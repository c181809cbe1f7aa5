// Renders the app's screens offscreen to PNG files, in the light and the
// dark appearance:
//
//   render_app [output folder] [scene name...]
//
// The output folder defaults to <build>/renders/app; the scenes are the QML
// files of tests/app/render/scenes. Settings live in a fresh temporary
// folder, the version sources point at an address that refuses connections,
// and no site icon is looked up.

#include "../AppGraphFromEnvironment.h"
#include "LoopbackServer.h"
#include "Views/App/ViewsModule.h"
#include "render/SceneRenderer.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    for (const char* name : {"VESMARA_CHROME_VERSIONS_URL", "VESMARA_EDGE_DESKTOP_RELEASE_NOTES_URL",
                             "VESMARA_EDGE_MOBILE_RELEASE_NOTES_URL", "VESMARA_APP_STORE_LOOKUP_URL"})
        qputenv(name, "http://127.0.0.1:1/");
    qputenv("VESMARA_OS_VERSION", "18.5");
    qputenv("VESMARA_SITE_ICONS", "off");
    // The web engine's sandbox cannot start for root (as in CI's run); the
    // in-app browser's scene shows only the loopback page below.
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    vesmara::prepareApplication();
    QGuiApplication app(argc, argv);
    const auto graph = vesmara::test::appGraphFromEnvironment();
    // The page the in-app browser's scene shows, on a loopback server.
    vesmara::test::LoopbackServer pages;
    pages.serve("/user-agent", vesmara::test::respond(200, R"(<!doctype html><html><head><meta charset="utf-8">
<title>User-Agent reference</title><style>body{font:17px sans-serif;margin:24px;color:#222}
h1{font-size:26px}code{background:#eee;padding:2px 4px}</style></head><body>
<h1>The User-Agent header</h1><p>A browser names itself in every request with a line such as</p>
<p><code>Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X)</code></p>
<p>Sites read it to choose the page they send.</p></body></html>)", "text/html"));
    const QString pageUrl = QString::fromStdString(pages.url("/user-agent"));
    // The web engine complains once about some of its own QML types when it
    // is first imported, and once about the graphics it finds offscreen when
    // it first starts. Both happen here, before the scenes (which count
    // every warning) are rendered, and only when the in-app browser's scene
    // is among them.
    const QStringList scenes = app.arguments().mid(2);
    if (scenes.isEmpty() || scenes.contains(QStringLiteral("ReferenceBrowser"))) {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtWebEngine\nWebEngineView { url: \"about:blank\" }", QUrl());
        const std::unique_ptr<QObject> started(component.create());
    }
    return vesmara::test::renderScenes(app.arguments().mid(1),
                                       {QStringLiteral(VESMARA_RENDER_SCENES_DIR),
                                        QStringLiteral(VESMARA_RENDER_OUTPUT_DIR),
                                        [&graph, &pageUrl](QQmlEngine& engine) {
                                            if (auto problem = vesmara::registerViews(engine, *graph->services);
                                                !problem.empty())
                                                qFatal("%s", problem.c_str());
                                            engine.rootContext()->setContextProperty(QStringLiteral("renderPageUrl"),
                                                                                     pageUrl);
                                        },
                                        500});
}
