#include "MainTabModel.h"

#include "Views/StartupTask.h"

namespace vesmara {

MainTabModel::MainTabModel(QObject* parent) : QObject(parent) {}

MainTabModel::~MainTabModel() {
    if (services_ && updaterObserver_) services_->updater().removeObserver(updaterObserver_);
}

void MainTabModel::setServices(AppServices* services) {
    if (services == services_) return;
    if (services_ && updaterObserver_) services_->updater().removeObserver(updaterObserver_);
    updaterObserver_ = 0;
    services_ = services;
    // The updater tells its observers on the main thread (see AppGraph).
    if (services_) updaterObserver_ = services_->updater().addObserver([this] { emit pendingUpdatesChanged(); });
    emit servicesChanged();
    emit pendingUpdatesChanged();
}

void MainTabModel::setSelectedTab(const QString& tab) {
    if (tab == selectedTab_) return;
    selectedTab_ = tab;
    emit selectedTabChanged();
}

int MainTabModel::pendingUpdateCount() const {
    return services_ ? static_cast<int>(services_->updater().pendingUpdates().size()) : 0;
}

bool MainTabModel::isChecking() const { return services_ && services_->updater().isChecking(); }

void MainTabModel::start() {
    if (started_ || !services_) return;
    started_ = true;
    StartupTask task(services_->standardDefaults(), services_->reviews());
    launchCount_ = task.countLaunchAndRequestReview();
    emit started();
    services_->updater().checkForUpdates();
}

} // namespace vesmara
