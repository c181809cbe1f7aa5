// The baseline for the app's start-up benchmark: a minimal Qt Quick window
// that ends the moment its first frame is shown, as the app does when
// measured.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdlib>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(import QtQuick
Window { width: 400; height: 860; visible: true; Rectangle { anchors.fill: parent; color: "white" } })");
    for (QObject* object : engine.rootObjects())
        if (auto* window = qobject_cast<QQuickWindow*>(object))
            QObject::connect(window, &QQuickWindow::frameSwapped, [] { std::_Exit(0); });
    return QGuiApplication::exec();
}
