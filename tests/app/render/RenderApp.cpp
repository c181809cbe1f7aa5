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
#include "Views/App/ViewsModule.h"
#include "render/SceneRenderer.h"

#include <QGuiApplication>
#include <QTemporaryDir>

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    for (const char* name : {"VESMARA_CHROME_VERSIONS_URL", "VESMARA_EDGE_DESKTOP_RELEASE_NOTES_URL",
                             "VESMARA_EDGE_MOBILE_RELEASE_NOTES_URL", "VESMARA_APP_STORE_LOOKUP_URL"})
        qputenv(name, "http://127.0.0.1:1/");
    qputenv("VESMARA_OS_VERSION", "18.5");
    qputenv("VESMARA_SITE_ICONS", "off");
    QGuiApplication app(argc, argv);
    const auto graph = vesmara::test::appGraphFromEnvironment();
    return vesmara::test::renderScenes(app.arguments().mid(1),
                                       {QStringLiteral(VESMARA_RENDER_SCENES_DIR),
                                        QStringLiteral(VESMARA_RENDER_OUTPUT_DIR),
                                        [&graph](QQmlEngine& engine) {
                                            if (auto problem = vesmara::registerViews(engine, *graph->services);
                                                !problem.empty())
                                                qFatal("%s", problem.c_str());
                                        },
                                        500});
}
