#pragma once

#include "Settings/SettingsService.h"
#include "SiteSettingListModel.h"
#include "UserAgentBinding.h"
#include "Views/App/AppServices.h"
#include "Views/SettingsViewState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesmara {

namespace platform::qt { class FaviconLoader; }

// The state behind the Settings tab's root screen: the global user agent
// and viewport, the per-site list and the two site-setting sheets. The rules
// are the settings service's and the sheets' state is SettingsViewState's;
// this object makes them observable. A change the store refuses is shown
// as `saveError` (the screen's alert) and the screen shows what is stored.
//
// The three settings are live views of the shared store, which the browser
// extension's host also writes ("saveSettings", "forceExtensionReset"). The
// model reads them again when the app becomes active, when the screen is
// shown (`active` turns true), and once a second while it is shown; each
// read is three single-key lookups, and only a value that differs from the
// one last seen is announced. Writes made here are announced at once.
class SettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Where the settings live; set once (from QML: `services: appServices`).
    Q_PROPERTY(vesmara::AppServices* services READ services WRITE setServices NOTIFY servicesChanged)
    // Why the last change did not reach the store; empty when it did.
    // Setting it to the empty text closes the alert.
    Q_PROPERTY(QString saveError READ saveError WRITE setSaveError NOTIFY saveErrorChanged)
    // Where an unreadable per-site list was kept before a change replaced
    // it (shown once); empty otherwise. Setting it to "" closes the notice.
    Q_PROPERTY(QString keptCopy READ keptCopy WRITE setKeptCopy NOTIFY keptCopyChanged)
    Q_PROPERTY(QString globalUserAgent READ globalUserAgent WRITE setGlobalUserAgent NOTIFY globalUserAgentChanged)
    // The name of the preset the global user agent is (presetSending: a
    // preset of the menu first, then a hidden one), for the row that leads
    // to the global settings; empty when it is no preset's. Follows the
    // user agent and the library.
    Q_PROPERTY(QString globalPresetName READ globalPresetName NOTIFY globalPresetNameChanged)
    Q_PROPERTY(QString globalViewportString READ globalViewportString NOTIFY globalViewportChanged)
    // The global viewport in the form of ViewportText.h; a stored text that
    // is no raw value reads as absent. Writing raises the update flag.
    Q_PROPERTY(QString globalViewport READ globalViewportText WRITE setGlobalViewportText NOTIFY globalViewportChanged)
    Q_PROPERTY(vesmara::SiteSettingListModel* siteSettings READ siteSettings CONSTANT)
    Q_PROPERTY(bool isShowingNewSiteSettingView READ isShowingNewSiteSettingView WRITE setShowingNewSiteSettingView
                   NOTIFY isShowingNewSiteSettingViewChanged)
    Q_PROPERTY(bool isShowingEditSiteSettingView READ isShowingEditSiteSettingView WRITE setShowingEditSiteSettingView
                   NOTIFY isShowingEditSiteSettingViewChanged)
    Q_PROPERTY(vesmara::SiteSettingFields* newSiteSetting READ newSiteSetting CONSTANT)
    Q_PROPERTY(vesmara::SiteSettingFields* editingSiteSetting READ editingSiteSetting CONSTANT)
    // Whether the screen is shown; while it is, the store is watched.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // Whether the rows look up their sites' icons: true unless switched off
    // here or by VESMARA_SITE_ICONS=off in the environment (for runs that
    // must not use the network).
    Q_PROPERTY(bool fetchesFavicons READ fetchesFavicons WRITE setFetchesFavicons NOTIFY faviconLoaderChanged)
    // The loader the rows share (a platform::qt::FaviconLoader), or null
    // while fetching is off.
    Q_PROPERTY(QObject* faviconLoader READ faviconLoader NOTIFY faviconLoaderChanged)
    // The string-table key of the global viewport's name ("Viewport." and
    // its raw value; "Viewport." for absent), for the row that leads to it.
    Q_PROPERTY(QString globalViewportNameKey READ globalViewportNameKey NOTIFY globalViewportChanged)
    // While deletions can be undone: the deleted domains, latest last.
    Q_PROPERTY(QStringList deletedDomains READ deletedDomains NOTIFY undoChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoChanged)
    // How long a deletion can be undone, in milliseconds.
    Q_PROPERTY(int undoInterval READ undoInterval WRITE setUndoInterval NOTIFY undoChanged)

public:
    // For QML: the settings come with `services`.
    explicit SettingsModel(QObject* parent = nullptr);
    // Over the given service, which must outlive the model.
    explicit SettingsModel(SettingsService& settings, QObject* parent = nullptr);
    ~SettingsModel() override;

    AppServices* services() const { return services_; }
    void setServices(AppServices* services);
    QString saveError() const { return saveError_; }
    void setSaveError(const QString& error);
    QString keptCopy() const { return keptCopy_; }
    void setKeptCopy(const QString& path);

    QString globalUserAgent() const { return QString::fromStdString(userAgentSeen_); }
    QString globalPresetName() const { return globalPresetName_; }
    // Stores the text; a changed value raises the update flag.
    void setGlobalUserAgent(const QString& userAgent);
    QString globalViewportString() const { return QString::fromStdString(viewportSeen_); }
    std::optional<Viewport> globalViewport() const;
    void setGlobalViewport(std::optional<Viewport> viewport);
    QString globalViewportText() const { return viewportText(globalViewport()); }
    void setGlobalViewportText(const QString& text) { setGlobalViewport(viewportFromText(text)); }

    SiteSettingListModel* siteSettings() { return &list_; }

    bool isShowingNewSiteSettingView() const { return state_.isShowingNewSiteSettingView(); }
    // Closing commits the pending entry when the editor set its save flag.
    void setShowingNewSiteSettingView(bool showing);
    bool isShowingEditSiteSettingView() const { return state_.isShowingEditSiteSettingView(); }
    // Closing commits the edit when the editor set its save flag.
    void setShowingEditSiteSettingView(bool showing);
    SiteSettingFields* newSiteSetting() { return &newFields_; }
    SiteSettingFields* editingSiteSetting() { return &editFields_; }

    bool active() const { return active_; }
    void setActive(bool active);
    bool fetchesFavicons() const { return fetchesFavicons_; }
    void setFetchesFavicons(bool fetches);
    // Created on first use.
    QObject* faviconLoader();

    // Copies the entry shown at the row into the edit fields and opens the
    // edit sheet.
    Q_INVOKABLE void editSiteSetting(int row);
    // Deletes the entries with the domain; the first can be put back in
    // its place with undoDelete() for undoInterval (deletions made meanwhile
    // too, latest first).
    Q_INVOKABLE void deleteSiteSetting(const QString& domain);
    Q_INVOKABLE void undoDelete();
    // Ends the undo offer.
    Q_INVOKABLE void dismissUndo();
    QStringList deletedDomains() const;
    bool canUndo() const { return !deleted_.empty(); }
    int undoInterval() const { return undoTimer_.interval(); }
    void setUndoInterval(int milliseconds);
    QString globalViewportNameKey() const;
    Q_INVOKABLE bool domainExists(const QString& domain) const;
    Q_INVOKABLE void flagExtensionUpdate();
    // Reads the three settings again and announces what changed.
    Q_INVOKABLE void refresh();

    const SettingsViewState& state() const { return state_; }

signals:
    void servicesChanged();
    void saveErrorChanged();
    void keptCopyChanged();
    void globalUserAgentChanged();
    void globalPresetNameChanged();
    void globalViewportChanged();
    void isShowingNewSiteSettingViewChanged();
    void isShowingEditSiteSettingViewChanged();
    void activeChanged();
    void faviconLoaderChanged();
    void undoChanged();

private:
    void useService(SettingsService* service);
    void updateGlobalPresetName();
    void stopObservingPresets();
    // True when stored; otherwise shows why.
    bool report(const SettingsResult& result);

    QPointer<AppServices> services_;
    SettingsService* service_ = nullptr;
    QString saveError_;
    QString keptCopy_;
    SettingsViewState state_;
    SiteSettingListModel list_;
    SiteSettingFields newFields_;
    SiteSettingFields editFields_;
    QTimer watch_;
    struct Deleted {
        SiteSetting entry;
        std::size_t position;
    };
    std::vector<Deleted> deleted_;
    QTimer undoTimer_;
    bool active_ = false;
    bool fetchesFavicons_;
    std::unique_ptr<platform::qt::FaviconLoader> faviconLoader_;
    // The stored texts as last read or written.
    std::string userAgentSeen_;
    std::string viewportSeen_;
    std::string siteSettingsSeen_;
    QString globalPresetName_;
    // The library's observers this model registered (with services_).
    std::vector<PresetStore::ObserverId> presetObservers_;
};

// The global settings screen's values: a binding to the Settings screen's
// global user agent and global viewport. Writing the viewport stores its
// raw text (the empty text for absent and for `none`) and then synchronizes
// the store with the update flag raised.
class GlobalSettingsModel : public UserAgentBinding {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesmara::SettingsModel* settings READ settings WRITE setSettings NOTIFY settingsChanged)

public:
    explicit GlobalSettingsModel(QObject* parent = nullptr);

    SettingsModel* settings() const { return settings_; }
    void setSettings(SettingsModel* settings);

    std::string userAgent() const override;
    void setUserAgent(const std::string& userAgent) override;
    std::optional<Viewport> viewport() const override;
    void setViewport(std::optional<Viewport> viewport) override;

signals:
    void settingsChanged();

private:
    SettingsModel* settings_ = nullptr;
};

} // namespace vesmara
