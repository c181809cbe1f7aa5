#include "MainTabModel.h"

#include "Updates/AutomaticRun.h"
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
    if (services_)
        updaterObserver_ = services_->updater().addObserver([this] {
            emit pendingUpdatesChanged();
            if (automaticRunWaits_ && !services_->updater().isChecking()) finishAutomaticRun();
        });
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
    // Automatic updates (when on, at most once a day): the start-up check's
    // result is applied once it is in, whichever of the app and the host
    // comes first (Model/AutomaticUpdates.h).
    automaticRunWaits_ = automatic::isDue(services_->sharedDefaults(), std::chrono::system_clock::now());
    services_->updater().checkForUpdates();
}

void MainTabModel::finishAutomaticRun() {
    automaticRunWaits_ = false;
    const auto result =
        updates::finishAutomaticUpdate(services_->sharedDefaults(), services_->updater(), std::chrono::system_clock::now());
    if (result.ran && !result.applied.empty()) (void)services_->presets().reloadPresets();
}

} // namespace vesmara
