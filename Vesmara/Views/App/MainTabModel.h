#pragma once

#include "AppServices.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace vesmara {

// The state behind the app's root view: the shown tab, the More tab's
// badge and the start-up task, over the app's one preset library and one
// updater (from `services`).
class MainTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesmara::AppServices* services READ services WRITE setServices NOTIFY servicesChanged)
    // The tag of the shown tab: "SetUp", "Settings", "Presets" or "More".
    // Starts at "Settings" each time; never persisted.
    Q_PROPERTY(QString selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    // The More tab's badge: the number of pending preset updates.
    Q_PROPERTY(int pendingUpdateCount READ pendingUpdateCount NOTIFY pendingUpdatesChanged)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY pendingUpdatesChanged)
    Q_PROPERTY(int launchCount READ launchCount NOTIFY started)
    Q_PROPERTY(bool isStarted READ isStarted NOTIFY started)

public:
    explicit MainTabModel(QObject* parent = nullptr);
    ~MainTabModel() override;

    AppServices* services() const { return services_; }
    void setServices(AppServices* services);

    QString selectedTab() const { return selectedTab_; }
    void setSelectedTab(const QString& tab);
    int pendingUpdateCount() const;
    bool isChecking() const;
    int launchCount() const { return static_cast<int>(launchCount_); }
    bool isStarted() const { return started_; }

    // The start-up task, run once when the view is first shown: count the
    // launch, ask once for a review, then start the version check (its
    // result arrives later through pendingUpdatesChanged).
    Q_INVOKABLE void start();

signals:
    void servicesChanged();
    void selectedTabChanged();
    void pendingUpdatesChanged();
    void started();

private:
    QPointer<AppServices> services_;
    updates::PresetUpdater::ObserverId updaterObserver_ = 0;
    QString selectedTab_ = QStringLiteral("Settings");
    std::int64_t launchCount_ = 0;
    bool started_ = false;
    // The day's automatic update waits for the start-up check to end.
    bool automaticRunWaits_ = false;
    void finishAutomaticRun();
};

} // namespace vesmara
