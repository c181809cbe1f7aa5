#pragma once

#include "Updates/PresetUpdater.h"
#include "Views/App/AppServices.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vesmara {

// The pending preset updates as the More screen lists them, in the
// updater's order, one row per preset name. A new list is merged in row by
// row, so applying one update removes exactly its row (which the list can
// animate) and every other row keeps its delegate.
class PresetUpdateListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the More screen's model owns its list")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // How many rows Update All applies: all but the downgrades, which are
    // applied only one by one.
    Q_PROPERTY(int updateAllCount READ updateAllCount NOTIFY countChanged)
    // The colour the changed parts of the user agents are marked with.
    Q_PROPERTY(QString markColor READ markColor WRITE setMarkColor NOTIFY markColorChanged)

public:
    enum Role {
        PresetNameRole = Qt::UserRole + 1,
        ImageNameRole,
        CurrentVersionRole,
        UpdatedVersionRole,
        IsDowngradeRole,
        // The user agents before and after, as plain text and as styled
        // text with the changed parts marked (markedUserAgents).
        CurrentUserAgentRole,
        UpdatedUserAgentRole,
        CurrentUserAgentMarkedRole,
        UpdatedUserAgentMarkedRole,
        // The settings that follow (followedNames), or none.
        AlsoUpdatesRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(rows_.size()); }
    int updateAllCount() const { return updateAllCount_; }
    QString markColor() const { return markColor_; }
    void setMarkColor(const QString& color);
    const std::vector<updates::PendingPresetUpdate>& updates() const { return rows_; }
    // The row's roles by name (empty when there is no such row).
    Q_INVOKABLE QVariantMap get(int row) const;

    // `alsoUpdates`: per preset name, the settings that would follow.
    void setUpdates(const std::vector<updates::PendingPresetUpdate>& updates,
                    const std::map<std::string, QStringList>& alsoUpdates = {});

signals:
    void countChanged();
    void markColorChanged();

private:
    std::vector<updates::PendingPresetUpdate> rows_;
    std::map<std::string, QStringList> alsoUpdates_;
    QString markColor_ = QStringLiteral("#007aff");
    int updateAllCount_ = 0;
};

// The state behind the More tab's screen: the pending preset updates and
// the version check (the app's one updater, so a check started anywhere
// shows here), applying updates into the preset library, the extension's
// automatic refresh, and the link to the app's source repository.
//
// Every change that does not reach the store is shown as `saveError`.
// The two user agents of an update as styled text (escaped), each part
// that differs in <b> with the accent colour: token by token when both have
// as many space-separated tokens, else the stretch between the common
// start and end.
std::pair<QString, QString> markedUserAgents(const std::string& before, const std::string& after,
                                             const QString& markColor);

// The settings that follow, by name: the domain of a site, the empty text
// for the global user agent (the screen says "All sites").
QStringList followedNames(const std::vector<settings::FollowedSetting>& followed);

class MoreModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Where everything lives; set once (from QML: `services: appServices`).
    Q_PROPERTY(vesmara::AppServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(vesmara::PresetUpdateListModel* pendingUpdates READ pendingUpdates CONSTANT)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY updaterChanged)
    // The sources the last check could not read, named for the line under
    // the list (see failedSourceNames); empty when all answered.
    Q_PROPERTY(QString failedSources READ failedSources NOTIFY updaterChanged)
    // The versions the last check did not use, one line each with why
    // (version, source, the preset when it was refused for one, reason);
    // empty when every version passed.
    Q_PROPERTY(QString rejectedVersions READ rejectedVersions NOTIFY updaterChanged)
    // The last check reached no source: the list keeps what the last good
    // check found, and checkFailures says which sources failed and why.
    Q_PROPERTY(bool checkFailed READ checkFailed NOTIFY updaterChanged)
    Q_PROPERTY(QString checkFailures READ checkFailures NOTIFY updaterChanged)
    // What Update All would also change (followedNames).
    Q_PROPERTY(QStringList updateAllAlsoUpdates READ updateAllAlsoUpdates NOTIFY updaterChanged)
    // After Update or Update All, for undoInterval: the presets applied, and
    // undoApply() puts them back.
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoChanged)
    Q_PROPERTY(QStringList undoPresetNames READ undoPresetNames NOTIFY undoChanged)
    Q_PROPERTY(int undoInterval READ undoInterval WRITE setUndoInterval NOTIFY undoChanged)
    // Read from the store when the services are set, and only then; every
    // change after that is written (see SettingsService::setAutoRefresh).
    Q_PROPERTY(bool isAutoRefreshEnabled READ isAutoRefreshEnabled WRITE setAutoRefreshEnabled
                   NOTIFY isAutoRefreshEnabledChanged)
    // Automatic updates (Model/AutomaticUpdates.h): the switch, and the
    // history of the runs, newest first, one line each ("2027-01-02 Google
    // Chrome 144 (macOS): 144 → 150", or that a check failed).
    Q_PROPERTY(bool isAutomaticUpdatesEnabled READ isAutomaticUpdatesEnabled WRITE setAutomaticUpdatesEnabled
                   NOTIFY automaticUpdatesChanged)
    Q_PROPERTY(QStringList automaticUpdateHistory READ automaticUpdateHistory NOTIFY automaticUpdatesChanged)
    // Why the last change did not reach the store; empty when it did.
    // Setting it to the empty text closes the alert.
    Q_PROPERTY(QString saveError READ saveError WRITE setSaveError NOTIFY saveErrorChanged)
    // The build's VESMARA_SOURCE_REPOSITORY_URL and its owner/name path.
    Q_PROPERTY(QUrl sourceRepositoryUrl READ sourceRepositoryUrl CONSTANT)
    Q_PROPERTY(QString sourceRepositoryName READ sourceRepositoryName CONSTANT)
    // The last address handed to the desktop (for tests and diagnostics).
    Q_PROPERTY(QUrl lastOpenedUrl READ lastOpenedUrl NOTIFY opened)
    // Off in tests: record the address without starting anything.
    Q_PROPERTY(bool opensExternally MEMBER opensExternally_)

public:
    explicit MoreModel(QObject* parent = nullptr);
    ~MoreModel() override;

    AppServices* services() const { return services_; }
    void setServices(AppServices* services);
    PresetUpdateListModel* pendingUpdates() { return &updates_; }
    bool isChecking() const;
    QString failedSources() const;
    QString rejectedVersions() const;
    bool checkFailed() const;
    QString checkFailures() const;
    QStringList updateAllAlsoUpdates() const { return updateAllAlsoUpdates_; }
    bool canUndo() const { return !applied_.empty(); }
    QStringList undoPresetNames() const;
    int undoInterval() const { return undoTimer_.interval(); }
    void setUndoInterval(int milliseconds);
    bool isAutomaticUpdatesEnabled() const;
    void setAutomaticUpdatesEnabled(bool enabled);
    QStringList automaticUpdateHistory() const;
    bool isAutoRefreshEnabled() const { return autoRefresh_; }
    void setAutoRefreshEnabled(bool enabled);
    QString saveError() const { return saveError_; }
    void setSaveError(const QString& error);
    static QUrl sourceRepositoryUrl();
    static QString sourceRepositoryName();
    QUrl lastOpenedUrl() const { return lastOpenedUrl_; }

    // Starts a version check (or joins the one running); its result comes
    // through the updater like any other.
    Q_INVOKABLE void checkForUpdates();
    // Accepts the pending update of that preset, then reloads the preset
    // library so that it shows the new user agent and name. Nothing when no
    // update of that name is pending.
    Q_INVOKABLE void applyUpdate(const QString& presetName);
    // Accepts every pending update but the downgrades, then reloads the
    // library.
    Q_INVOKABLE void applyAllUpdates();
    // Puts back the cache and the settings the last Update or Update All
    // changed (PresetUpdater::undo), then reloads the library.
    Q_INVOKABLE void undoApply();
    Q_INVOKABLE void dismissUndo();
    Q_INVOKABLE void openSourceRepository();
    // Shows the stored choice again (after an import changed it); writes
    // nothing.
    Q_INVOKABLE void readAutoRefresh();

signals:
    void servicesChanged();
    void updaterChanged();
    void isAutoRefreshEnabledChanged();
    void saveErrorChanged();
    void undoChanged();
    void automaticUpdatesChanged();
    void opened();

private:
    void watchUpdater();
    // True when stored; otherwise shows why.
    bool report(const platform::StoreResult& result);
    void reloadPresets();
    void offerUndo(updates::AppliedUpdates applied);

    QPointer<AppServices> services_;
    updates::PresetUpdater::ObserverId updaterObserver_ = 0;
    PresetUpdateListModel updates_;
    QStringList updateAllAlsoUpdates_;
    updates::AppliedUpdates applied_;
    QTimer undoTimer_;
    bool autoRefresh_ = false;
    QString saveError_;
    QUrl lastOpenedUrl_;
    bool opensExternally_ = true;
};

} // namespace vesmara
