#pragma once

#include "Platform/ReviewRequest.h"
#include "Presets/PresetStore.h"
#include "Updates/PresetUpdater.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vesmara {

// The state behind the app's root view: the one preset library and the one
// updater of the window, the shown tab, and the start-up task. Screens reach
// the library and the updater through this object.
class MainTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The tag of the shown tab: "SetUp", "Settings", "Presets" or "More".
    // Starts at "Settings" each time; never persisted.
    Q_PROPERTY(QString selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    // The More tab's badge: the number of pending preset updates.
    Q_PROPERTY(int pendingUpdateCount READ pendingUpdateCount NOTIFY pendingUpdatesChanged)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY pendingUpdatesChanged)
    Q_PROPERTY(int launchCount READ launchCount NOTIFY started)
    Q_PROPERTY(bool isStarted READ isStarted NOTIFY started)

public:
    // The app's own: the shared store, the app's standard store, the main
    // bundle and the version sources the build (or the environment) names.
    explicit MainTabModel(QObject* parent = nullptr);
    ~MainTabModel() override;

    QString selectedTab() const { return selectedTab_; }
    void setSelectedTab(const QString& tab);
    int pendingUpdateCount() const;
    bool isChecking() const;
    int launchCount() const { return static_cast<int>(launchCount_); }
    bool isStarted() const { return started_; }

    PresetStore& presetStore() { return *presetStore_; }
    updates::PresetUpdater& presetUpdater() { return *presetUpdater_; }
    const platform::RecordingReviewRequester& reviews() const { return reviews_; }

    // The start-up task, run once when the view is first shown: count the
    // launch, ask once for a review, then start the version check (its
    // result arrives later through pendingUpdatesChanged).
    Q_INVOKABLE void start();

signals:
    void selectedTabChanged();
    void pendingUpdatesChanged();
    void started();

private:
    QString selectedTab_ = QStringLiteral("Settings");
    std::unique_ptr<PresetStore> presetStore_;
    std::unique_ptr<updates::PresetUpdater> presetUpdater_;
    platform::RecordingReviewRequester reviews_;
    std::int64_t launchCount_ = 0;
    bool started_ = false;
};

} // namespace vesmara
