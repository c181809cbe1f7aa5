#include "StoreWatch.h"

#include <QGuiApplication>

namespace vesmara {

namespace {
constexpr int watchIntervalMilliseconds = 1000;
} // namespace

StoreWatch::StoreWatch(QObject* parent) : QObject(parent) {
    timer_.setInterval(watchIntervalMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &StoreWatch::look);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState appState) {
            if (appState == Qt::ApplicationActive) look();
        });
}

void StoreWatch::setServices(AppServices* services) {
    if (services == services_) return;
    services_ = services;
    emit servicesChanged();
}

void StoreWatch::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active_) {
        look();
        timer_.start();
    } else {
        timer_.stop();
    }
    emit activeChanged();
}

void StoreWatch::look() {
    // What other programs did to the library is looked at only for a shown
    // screen (a look at its keys).
    if (services_ && active_) services_->presets().refresh();
    emit readRequested();
}

} // namespace vesmara
