// The baseline for the app's start-up benchmark: a minimal Qt Quick window
// that quits once its first frame is shown.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(import QtQuick
Window { width: 400; height: 860; visible: true; Rectangle { anchors.fill: parent; color: "white" } })");
    for (QObject* object : engine.rootObjects())
        if (auto* window = qobject_cast<QQuickWindow*>(object))
            QObject::connect(window, &QQuickWindow::frameSwapped, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    return QGuiApplication::exec();
}
