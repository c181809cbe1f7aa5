// The baselines for the app's start-up benchmark: Qt Quick windows that end
// the moment their first frame is shown, as the app does when measured.
//
//   (no argument)  a bare window that draws nothing but its background
//   --text         the same with one line of text, so that the font set-up
//                  every screen with text pays is part of the baseline
//   --controls     a stock Qt Quick Controls window (the style Qt picks by
//                  default) with the kinds of content the app's first
//                  screen shows: a title, a grouped list of rows with two
//                  lines of text, a tab bar of four tabs and a button
//
// Each writes the same start-up marks as the app to standard error as it
// quits ("startup-marks: <main> <engine> <created> <frame>", steady-clock
// nanoseconds), so that the benchmark can set the app's phases beside
// theirs.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr const char* kBare = R"(import QtQuick
Window { width: 400; height: 860; visible: true; Rectangle { anchors.fill: parent; color: "white" } })";

constexpr const char* kText = R"(import QtQuick
Window { width: 400; height: 860; visible: true; Rectangle { anchors.fill: parent; color: "white"
    Text { x: 20; y: 20; text: "Settings"; font.pixelSize: 17 } } })";

constexpr const char* kControls = R"(import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 400; height: 860; visible: true; title: "Settings"
    header: ToolBar {
        Label { x: 20; anchors.verticalCenter: parent.verticalCenter; text: "Settings"; font.pixelSize: 34; font.bold: true }
    }
    ListView {
        anchors.fill: parent
        model: ListModel {
            ListElement { group: "General"; name: "Global Settings"; detail: "Default (Don't Change)  ·  Default" }
            ListElement { group: "Per-Site Settings"; name: "example.com"; detail: "Safari on iPhone  ·  Mobile" }
            ListElement { group: "Per-Site Settings"; name: "shop.example.org"; detail: "Chrome on Windows  ·  Desktop" }
        }
        section.property: "group"
        section.delegate: Pane {
            id: heading
            required property string section
            width: ListView.view.width
            Label { text: heading.section.toUpperCase(); font.pixelSize: 13 }
        }
        delegate: ItemDelegate {
            required property string name
            required property string detail
            width: ListView.view.width
            contentItem: Column {
                spacing: 2
                Label { text: name; font.pixelSize: 17 }
                Label { text: detail; font.pixelSize: 13; opacity: 0.6 }
            }
        }
        footer: Button { x: 20; text: "Add" }
    }
    footer: TabBar {
        TabButton { text: "Set Up" }
        TabButton { text: "Settings" }
        TabButton { text: "Presets" }
        TabButton { text: "More" }
        currentIndex: 1
    }
})";

} // namespace

int main(int argc, char* argv[]) {
    const long long mainAt = nowNanoseconds();
    QGuiApplication app(argc, argv);
    const long long engineAt = nowNanoseconds();
    QQmlApplicationEngine engine;
    const char* source = kBare;
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) source = kText;
    if (argc > 1 && std::strcmp(argv[1], "--controls") == 0) source = kControls;
    engine.loadData(source);
    if (engine.rootObjects().isEmpty()) return 1;
    const long long createdAt = nowNanoseconds();
    for (QObject* object : engine.rootObjects())
        if (auto* window = qobject_cast<QQuickWindow*>(object))
            QObject::connect(window, &QQuickWindow::frameSwapped, [=] {
                std::fprintf(stderr, "startup-marks: %lld %lld %lld %lld\n", mainAt, engineAt, createdAt,
                             nowNanoseconds());
                std::fflush(stderr);
                std::_Exit(0);
            });
    return QGuiApplication::exec();
}
