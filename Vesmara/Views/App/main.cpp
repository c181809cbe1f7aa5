// Vesmara: choose the user agent and page layout your browser presents.

#include "ViewsModule.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QUrl>

#include <cstdlib>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Vesmara"));
    QGuiApplication::setOrganizationDomain(QStringLiteral("vesmara.org"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vesmara.Vesmara"));

    QQmlApplicationEngine engine;
    vesmara::registerViews(engine);
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
                     Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Vesmara/Views/App/Main.qml")));

    // For start-up measurements: end the moment the first frame is shown,
    // so the process's lifetime is its time to the first frame (no clean-up
    // of the background check or anything else is measured).
    if (QCoreApplication::arguments().contains(QStringLiteral("--quit-after-first-frame"))) {
        for (QObject* object : engine.rootObjects())
            if (auto* window = qobject_cast<QQuickWindow*>(object))
                QObject::connect(window, &QQuickWindow::frameSwapped, [] { std::_Exit(0); });
    }
    return QGuiApplication::exec();
}
