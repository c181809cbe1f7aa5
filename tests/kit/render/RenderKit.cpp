// Renders every scene of tests/kit/render/scenes offscreen to PNG files, in
// the light and the dark appearance, at twice the point size:
//
//   render_kit [output folder] [scene name...]
//
// The output folder defaults to <build>/renders/kit; $VESMARA_RENDER_SCENES
// names another scene folder.

#include "Brevant/BrevantKit.h"
#include "Platform/Bundle.h"
#include "render/SceneRenderer.h"

#include <QGuiApplication>
#include <QQuickWindow>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (qgetenv("QT_SCALE_FACTOR").isEmpty()) qputenv("QT_SCALE_FACTOR", "2");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    const auto bundle = vesmara::platform::Bundle::forExecutable();
    return vesmara::test::renderScenes(
        app.arguments().mid(1),
        {qEnvironmentVariable("VESMARA_RENDER_SCENES", QStringLiteral(VESMARA_RENDER_SCENES_DIR)),
         QStringLiteral(VESMARA_RENDER_OUTPUT_DIR), [&bundle](QQmlEngine& engine) {
             if (auto problem = brevant::registerKit(engine, bundle); !problem.empty()) qFatal("%s", problem.c_str());
         }});
}
