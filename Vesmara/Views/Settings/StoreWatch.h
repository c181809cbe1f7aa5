#pragma once

#include "Views/App/AppServices.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace vesmara {

// When a screen over the shared store reads it again. The store is also
// written by other programs (the browser extension's host, the command
// line), which tell nobody: a shown screen looks again when it is shown
// (`active` turns true), when the app becomes active, and once a second
// while it is shown. Each time, the preset library takes in what others
// stored under its keys (its observers follow when that changed), and then
// `readRequested` asks the screen's models to read their own keys.
class StoreWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesmara::AppServices* services READ services WRITE setServices NOTIFY servicesChanged)
    // Whether the screen is shown; while it is, the store is watched.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    explicit StoreWatch(QObject* parent = nullptr);

    AppServices* services() const { return services_; }
    void setServices(AppServices* services);
    bool active() const { return active_; }
    void setActive(bool active);
    // How often a shown screen looks, in milliseconds.
    int interval() const { return timer_.interval(); }
    void setInterval(int milliseconds) { timer_.setInterval(milliseconds); }

    // Looks now (as the timer does).
    Q_INVOKABLE void look();

signals:
    void servicesChanged();
    void activeChanged();
    void readRequested();

private:
    QPointer<AppServices> services_;
    QTimer timer_;
    bool active_ = false;
};

} // namespace vesmara
