#pragma once

#include "Settings/SettingsService.h"
#include "SiteDeletionUndo.h"
#include "SiteSettingFields.h"
#include "SiteSettingListModel.h"
#include "SiteSettingSortModel.h"
#include "Views/App/AppServices.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <string>

namespace vesmara {

// The Settings screen's per-site list: the rows as stored and as shown
// (searched and ordered), the two site-setting sheets' drafts and how each
// is stored, deletion with its undo offer. The rules are the settings
// service's; this object makes them observable. A change the store refuses
// is shown as `saveError` (the screen's alert) and the screen shows what is
// stored.
//
// The list is a live view of the shared store, which the browser
// extension's host also writes: refresh() reads it again (the screen's
// StoreWatch says when) and merges a changed list into the rows.
class SiteListModel : public QObject {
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
    // Every entry, in stored order.
    Q_PROPERTY(vesmara::SiteSettingListModel* siteSettings READ siteSettings CONSTANT)
    // The entries the screen shows: those matching `searchText`, in
    // `siteOrder`.
    Q_PROPERTY(vesmara::SiteSettingSortModel* shownSites READ shownSites CONSTANT)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // "added" (the stored order) or "domain"; remembered in the app's own
    // store (SettingsViewState) once the services are set.
    Q_PROPERTY(QString siteOrder READ siteOrderText WRITE setSiteOrderText NOTIFY siteOrderChanged)
    Q_PROPERTY(bool isShowingNewSiteSettingView READ isShowingNewSiteSettingView WRITE setShowingNewSiteSettingView
                   NOTIFY isShowingNewSiteSettingViewChanged)
    Q_PROPERTY(bool isShowingEditSiteSettingView READ isShowingEditSiteSettingView WRITE setShowingEditSiteSettingView
                   NOTIFY isShowingEditSiteSettingViewChanged)
    Q_PROPERTY(vesmara::SiteSettingFields* newSiteSetting READ newSiteSetting CONSTANT)
    Q_PROPERTY(vesmara::SiteSettingFields* editingSiteSetting READ editingSiteSetting CONSTANT)
    // The loader the rows share (AppServices::siteIconLoader), or null
    // while the program looks up no site icons.
    Q_PROPERTY(QObject* faviconLoader READ faviconLoader NOTIFY faviconLoaderChanged)
    // While deletions can be undone: the deleted domains, latest last.
    Q_PROPERTY(QStringList deletedDomains READ deletedDomains NOTIFY undoChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoChanged)
    // How long a deletion can be undone, in milliseconds.
    Q_PROPERTY(int undoInterval READ undoInterval WRITE setUndoInterval NOTIFY undoChanged)

public:
    // For QML: the settings come with `services`.
    explicit SiteListModel(QObject* parent = nullptr);
    // Over the given service, which must outlive the model.
    explicit SiteListModel(SettingsService& settings, QObject* parent = nullptr);
    ~SiteListModel() override;

    AppServices* services() const { return services_; }
    void setServices(AppServices* services);
    QString saveError() const { return saveError_; }
    void setSaveError(const QString& error);
    QString keptCopy() const { return keptCopy_; }
    void setKeptCopy(const QString& path);

    SiteSettingListModel* siteSettings() { return &list_; }
    SiteSettingSortModel* shownSites() { return &shown_; }
    QString searchText() const { return shown_.searchText(); }
    void setSearchText(const QString& text);
    SiteOrder siteOrder() const { return shown_.order(); }
    void setSiteOrder(SiteOrder order);
    QString siteOrderText() const;
    void setSiteOrderText(const QString& text);

    bool isShowingNewSiteSettingView() const { return newFields_.isShowing(); }
    // Closing clears the pending entry when it was stored.
    void setShowingNewSiteSettingView(bool showing);
    bool isShowingEditSiteSettingView() const { return editFields_.isShowing(); }
    // Closing clears the edit when it was stored.
    void setShowingEditSiteSettingView(bool showing);
    SiteSettingFields* newSiteSetting() { return &newFields_; }
    SiteSettingFields* editingSiteSetting() { return &editFields_; }

    QObject* faviconLoader() const;

    // Copies the entry shown at the row (of shownSites) into the edit
    // fields and opens the edit sheet.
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
    // Reads the list again and merges what changed into the rows.
    Q_INVOKABLE void refresh();

signals:
    void servicesChanged();
    void faviconLoaderChanged();
    void saveErrorChanged();
    void keptCopyChanged();
    void searchTextChanged();
    void siteOrderChanged();
    void isShowingNewSiteSettingViewChanged();
    void isShowingEditSiteSettingViewChanged();
    void undoChanged();

private:
    void useService(SettingsService* service);
    // Stores an entry as a new one: the kept copy and the extension's limit
    // are shown.
    SettingsResult add(const SiteSetting& entry);
    // True when stored; otherwise shows why.
    bool report(const SettingsResult& result);

    QPointer<AppServices> services_;
    SettingsService* service_ = nullptr;
    QString saveError_;
    QString keptCopy_;
    SiteSettingListModel list_;
    SiteSettingSortModel shown_{list_};
    SiteSettingFields newFields_;
    SiteSettingFields editFields_;
    SiteDeletionUndo deleted_;
    QTimer undoTimer_;
    // The stored list's text as last read.
    std::string siteSettingsSeen_;
};

} // namespace vesmara
