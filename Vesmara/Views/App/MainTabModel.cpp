#include "MainTabModel.h"

#include "Model/SharedDefaults.h"
#include "Platform/Bundle.h"
#include "Platform/HttpClient.h"
#include "Views/StartupTask.h"

#include <QMetaObject>
#include <QPointer>

namespace vesmara {

MainTabModel::MainTabModel(QObject* parent) : QObject(parent) {
    presetStore_ = std::make_unique<PresetStore>(SharedDefaults::shared(), platform::Bundle::main());
    // The updater's state changes are handed to this object's thread, so
    // QML only ever sees whole changes, from the thread it runs on. Changes
    // still queued when this object goes away are dropped with it.
    QPointer<MainTabModel> self(this);
    presetUpdater_ = std::make_unique<updates::PresetUpdater>(
        SharedDefaults::shared(), platform::Bundle::main(), updates::Endpoints::configured(),
        platform::defaultHttpClient(), [self](updates::PresetUpdater::Task task) {
            if (self) QMetaObject::invokeMethod(self.data(), std::move(task), Qt::QueuedConnection);
        });
    presetUpdater_->addObserver([this] { emit pendingUpdatesChanged(); });
}

MainTabModel::~MainTabModel() = default;

void MainTabModel::setSelectedTab(const QString& tab) {
    if (tab == selectedTab_) return;
    selectedTab_ = tab;
    emit selectedTabChanged();
}

int MainTabModel::pendingUpdateCount() const { return static_cast<int>(presetUpdater_->pendingUpdates().size()); }

bool MainTabModel::isChecking() const { return presetUpdater_->isChecking(); }

void MainTabModel::start() {
    if (started_) return;
    started_ = true;
    StartupTask task(standardDefaults(), reviews_);
    launchCount_ = task.countLaunchAndRequestReview();
    emit started();
    presetUpdater_->checkForUpdates();
}

} // namespace vesmara
