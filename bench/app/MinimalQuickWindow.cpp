// The baseline for the app's start-up benchmark: a minimal Qt Quick window
// that ends the moment its first frame is shown, as the app does when
// measured. With "--text" it also shows one line of text, so that the
// font set-up every screen with text pays is part of the baseline.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0)
        engine.loadData(R"(import QtQuick
Window { width: 400; height: 860; visible: true; Rectangle { anchors.fill: parent; color: "white"
    Text { x: 20; y: 20; text: "Settings"; font.pixelSize: 17 } } })");
    else
        engine.loadData(R"(import QtQuick
Window { width: 400; height: 860; visible: true; Rectangle { anchors.fill: parent; color: "white" } })");
    for (QObject* object : engine.rootObjects())
        if (auto* window = qobject_cast<QQuickWindow*>(object))
            QObject::connect(window, &QQuickWindow::frameSwapped, [] { std::_Exit(0); });
    return QGuiApplication::exec();
}
