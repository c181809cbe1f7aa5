/*
 * Loads QML scenes into a window, once light and once dark, and saves what the window shows as PNG
 * files. renderScenes picks the scenes and adds up the results, renderScene puts one pass under a
 * WarningCounter, and renderImages does the loading, stepping, waiting and grabbing. Failure
 * counts travel back up, and a printed warning turns an otherwise good pass into a failed one. The
 * counter keeps its state in static members, so one pass must end before the next begins.
 */
#include "SceneRenderer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <cstdio>

namespace vesmara::test {
namespace {

// Counts the warnings and errors printed while it exists (QML's own, those of
// console.warn and console.error, and any other of Qt's); every message is
// still printed as usual. A scene that prints one has a fault to fix, even
// when its image looks right.
class WarningCounter {
public:
    WarningCounter() {
        const QMutexLocker lock(&mutex_);
        count_ = 0;
        previous_ = qInstallMessageHandler(&WarningCounter::handle);
    }
    ~WarningCounter() {
        const QMutexLocker lock(&mutex_);
        // A null previous handler is fine here: Qt then goes back to its default one.
        qInstallMessageHandler(previous_);
    }
    WarningCounter(const WarningCounter&) = delete;
    WarningCounter& operator=(const WarningCounter&) = delete;

    int count() const {
        const QMutexLocker lock(&mutex_);
        return count_;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        QtMessageHandler previous;
        {
            const QMutexLocker lock(&mutex_);
            if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) ++count_;
            previous = previous_;
        }
        // Called without the lock held: a handler that itself prints through Qt comes back into
        // handle(), and the mutex is not recursive.
        if (previous)
            previous(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }

    static inline QMutex mutex_;
    static inline QtMessageHandler previous_ = nullptr;
    static inline int count_ = 0;
};

// Runs the event loop instead of sleeping, so animations and timers go on while the time passes; 0
// returns without handling any event.
void wait(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Renders the images of one scene in one appearance; returns how many failed.
int renderImages(const QString& scenePath, const QString& outputDir, bool dark, const SceneRendering& rendering) {
    qputenv("VESMARA_APPEARANCE", dark ? "dark" : "light");
    QQuickView view;
    rendering.registerModules(*view.engine());
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    view.setColor(dark ? Qt::black : Qt::white);
    view.setSource(QUrl::fromLocalFile(scenePath));
    if (view.status() != QQuickView::Ready || !view.rootObject()) {
        for (const auto& error : view.errors()) std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.show();
    QObject* root = view.rootObject();
    const QVariant settle = root->property("settleMilliseconds");
    const QVariant shotsProperty = root->property("shots");
    const int shots = shotsProperty.isValid() ? shotsProperty.toInt() : 1;
    // QML gives the parameter of an untyped function the type QVariant, so this signature finds
    // `function step(n)` but not one whose parameter is annotated with another type.
    const bool hasStep = root->metaObject()->indexOfMethod("step(QVariant)") >= 0;
    int failures = 0;
    for (int shot = 0; shot < shots; ++shot) {
        if (hasStep) QMetaObject::invokeMethod(root, "step", Q_ARG(QVariant, shot));
        wait(settle.isValid() ? settle.toInt() : rendering.defaultSettleMilliseconds);
        const QImage image = view.grabWindow();
        QString name = QFileInfo(scenePath).completeBaseName();
        // step() counts from 0 and file names from 1: with 3 shots, the first grab of a scene Menu
        // follows step(0) and is saved as Menu-1-light.png. With a single shot it is
        // Menu-light.png.
        if (shots > 1) name += "-" + QString::number(shot + 1);
        name += dark ? "-dark.png" : "-light.png";
        const QString target = QDir(outputDir).filePath(name);
        if (image.isNull() || !image.save(target)) {
            std::fprintf(stderr, "could not save %s\n", qPrintable(target));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(target));
        }
    }
    return failures;
}

// Renders one scene in one appearance; returns how many images failed, or
// at least 1 when anything printed a warning (the view's teardown included).
int renderScene(const QString& scenePath, const QString& outputDir, bool dark, const SceneRendering& rendering) {
    const WarningCounter warnings;
    const int failures = renderImages(scenePath, outputDir, dark, rendering);
    if (warnings.count() == 0) return failures;
    std::fprintf(stderr, "%s (%s): %d warning(s) while rendering\n", qPrintable(QFileInfo(scenePath).fileName()),
                 dark ? "dark" : "light", warnings.count());
    return failures > 0 ? failures : 1;
}

} // namespace

int renderScenes(const QStringList& arguments, const SceneRendering& rendering) {
    // An empty first argument keeps the default folder while still allowing scene names after it.
    const QString outputDir = arguments.isEmpty() || arguments.first().isEmpty() ? rendering.defaultOutputDirectory
                                                                                 : arguments.first();
    const QStringList only = arguments.mid(1);
    QDir().mkpath(outputDir);
    const QDir scenes(rendering.scenesDirectory);
    int failures = 0, rendered = 0;
    for (const QFileInfo& scene : scenes.entryInfoList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name)) {
        if (!only.isEmpty() && !only.contains(scene.completeBaseName())) continue;
        for (bool dark : {false, true}) {
            const int failed = renderScene(scene.absoluteFilePath(), outputDir, dark, rendering);
            failures += failed;
            if (failed == 0) ++rendered;
        }
    }
    std::printf("%d rendered, %d failed\n", rendered, failures);
    // `rendered` counts passes, so one scene without faults adds 2. Needing at least one makes a
    // run whose names match no scene end with status 1.
    return failures == 0 && rendered > 0 ? 0 : 1;
}

} // namespace vesmara::test
