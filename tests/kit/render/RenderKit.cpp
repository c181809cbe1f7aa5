// Renders every scene of tests/kit/render/scenes offscreen to PNG files, in
// the light and the dark appearance:
//
//   render_kit [output folder] [scene name...]
//
// The output folder defaults to <build>/renders/kit. Each scene is a QML
// file whose root item has the size to grab. A scene may set
// `property int settleMilliseconds` for how long to wait before grabbing.

#include "Brevant/BrevantKit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTimer>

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
    brevant::registerKit(*view.engine());
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    view.setColor(dark ? Qt::black : Qt::white);
    view.setSource(QUrl::fromLocalFile(scenePath));
    if (view.status() != QQuickView::Ready || !view.rootObject()) {
        for (const auto& error : view.errors()) std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return false;
    }
    view.show();
    const QVariant settle = view.rootObject()->property("settleMilliseconds");
    wait(settle.isValid() ? settle.toInt() : 400);
    const QImage image = view.grabWindow();
    const QString name = QFileInfo(scenePath).completeBaseName() + (dark ? "-dark.png" : "-light.png");
    const QString target = QDir(outputDir).filePath(name);
    if (image.isNull() || !image.save(target)) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(target));
        return false;
    }
    std::printf("%s\n", qPrintable(target));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (qgetenv("QT_SCALE_FACTOR").isEmpty()) qputenv("QT_SCALE_FACTOR", "2");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);

    const QStringList args = app.arguments().mid(1);
    const QString outputDir = args.isEmpty() ? QStringLiteral(VESMARA_RENDER_OUTPUT_DIR) : args.first();
    QStringList only = args.mid(1);
    QDir().mkpath(outputDir);

    const QDir scenes(qEnvironmentVariable("VESMARA_RENDER_SCENES", QStringLiteral(VESMARA_RENDER_SCENES_DIR)));
    int failures = 0, rendered = 0;
    for (const QFileInfo& scene : scenes.entryInfoList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name)) {
        if (!only.isEmpty() && !only.contains(scene.completeBaseName())) continue;
        for (bool dark : {false, true}) {
            if (renderScene(scene.absoluteFilePath(), outputDir, dark))
                ++rendered;
            else
                ++failures;
        }
    }
    std::printf("%d rendered, %d failed\n", rendered, failures);
    return failures == 0 && rendered > 0 ? 0 : 1;
}
