#pragma once

#include "Platform/KeyValueStore.h"
#include "Views/WindowFrame.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <vector>

namespace vesmara {

// Opens the app's window where it was last (see planWindowPlacement), or at
// its preferred size fitted to the screen it opens on, and keeps its frame
// in the app's standard store as the user moves and resizes it. A maximised,
// full-screen or minimised window keeps the last ordinary frame.
class WindowPlacement : public QObject {
    Q_OBJECT

public:
    // The window's size and minimum size as the QML gives them are the
    // preferred size and the wished-for minimum.
    WindowPlacement(QWindow& window, platform::KeyValueStore& standardDefaults, QObject* parent = nullptr);
    ~WindowPlacement() override;

    // Sets the window's frame and minimum size; call before showing it.
    void place();
    // Stores the window's present frame now (also done shortly after each
    // move or resize, and when this object goes away).
    void rememberNow();

    // The available areas of every screen, the given one first.
    static std::vector<WindowFrame> availableAreas(const QScreen* first);

private:
    void frameChanged();

    QPointer<QWindow> window_;
    platform::KeyValueStore& defaults_;
    QTimer saveTimer_;
    bool placed_ = false;
    bool reportedFailure_ = false;
};

} // namespace vesmara
