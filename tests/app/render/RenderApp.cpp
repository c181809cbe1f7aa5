// Renders the app's screens offscreen to PNG files, in the light and the
// dark appearance, at phone size and at a wide (regular) size:
//
//   render_app [output folder] [scene name...]
//
// The output folder defaults to <build>/renders/app. Each scene is a QML
// file of tests/app/render/scenes whose root item is the size to grab; it
// may set `property int settleMilliseconds` and use a `step(n)` function
// the tool calls before each grab (`property int shots` grabs that many
// numbered images). Settings live in a fresh temporary folder, the version
// sources point at an address that refuses connections, and site icons are
// not looked up.

#include "Views/App/ViewsModule.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void wait(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool renderScene(const QString& scenePath, const QString& outputDir, bool dark) {
    qputenv("VESMARA_APPEARANCE", dark ? "dark" : "light");
    QQuickView view;
    vesmara::registerViews(*view.engine());
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    view.setSource(QUrl::fromLocalFile(scenePath));
    if (view.status() != QQuickView::Ready || !view.rootObject()) {
        for (const auto& error : view.errors()) std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return false;
    }
    view.show();
    QObject* root = view.rootObject();
    const QVariant settle = root->property("settleMilliseconds");
    const QVariant shotsProperty = root->property("shots");
    const int shots = shotsProperty.isValid() ? shotsProperty.toInt() : 1;
    bool ok = true;
    for (int shot = 0; shot < shots; ++shot) {
        if (root->metaObject()->indexOfMethod("step(QVariant)") >= 0)
            QMetaObject::invokeMethod(root, "step", Q_ARG(QVariant, shot));
        wait(settle.isValid() ? settle.toInt() : 500);
        const QImage image = view.grabWindow();
        QString name = QFileInfo(scenePath).completeBaseName();
        if (shots > 1) name += "-" + QString::number(shot + 1);
        name += dark ? "-dark.png" : "-light.png";
        const QString target = QDir(outputDir).filePath(name);
        if (image.isNull() || !image.save(target)) {
            std::fprintf(stderr, "could not save %s\n", qPrintable(target));
            ok = false;
        } else {
            std::printf("%s\n", qPrintable(target));
        }
    }
    return ok;
}

} // namespace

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

    const QStringList args = app.arguments().mid(1);
    const QString outputDir = args.isEmpty() ? QStringLiteral(VESMARA_RENDER_OUTPUT_DIR) : args.first();
    QDir().mkpath(outputDir);
    QDir scenes(QStringLiteral(VESMARA_RENDER_SCENES_DIR));
    QStringList wanted = args.mid(1);
    bool ok = true;
    for (const QString& file : scenes.entryList({"*.qml"}, QDir::Files, QDir::Name)) {
        if (!wanted.isEmpty() && !wanted.contains(QFileInfo(file).completeBaseName())) continue;
        for (bool dark : {false, true}) ok = renderScene(scenes.filePath(file), outputDir, dark) && ok;
    }
    return ok ? 0 : 1;
}
