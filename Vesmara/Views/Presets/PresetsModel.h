#pragma once

#include "Platform/Qt/Pasteboard.h"
#include "PresetListModel.h"
#include "Views/App/AppServices.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace vesmara {

// The state behind the Presets tab's root screen: the Visible / Hidden
// filter, its three lists, the new-preset sheet, and the undo offer after a
// deletion. The lists are the app's preset library (from `services`) as
// it is now: they follow every change of its presets or hidden set, made
// here, by an editor, or by a reload. A reload (which picks up what other
// programs stored) happens whenever the screen is shown (`active` turns
// true) and when the app becomes active while it is shown; while it is
// shown, the library also takes in other programs' changes once a second
// (PresetStore::refresh: a look at the stored keys, a read only when they
// changed, never a write).
//
// A search (`searchText`) narrows all three lists to the presets it finds
// (presetMatchesSearch); the rows' positions (hide, unhide, delete) are
// those of the lists as shown.
//
// A change the store refuses is shown as `saveError`; custom presets that
// could not be read and were kept in a file before a change replaced them
// are shown once as `keptCopy`.
class PresetsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesmara::AppServices* services READ services WRITE setServices NOTIFY servicesChanged)
    // "visible" or "hidden"; starts at "visible", never persisted.
    Q_PROPERTY(QString selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(bool isShowingNewPreset READ isShowingNewPreset WRITE setShowingNewPreset NOTIFY
                   isShowingNewPresetChanged)
    // What the lists are searched for; "" shows them whole. Never persisted.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // The visible built-in presets, without those whose user agent is empty.
    Q_PROPERTY(vesmara::PresetListModel* builtInPresets READ builtInPresets CONSTANT)
    Q_PROPERTY(vesmara::PresetListModel* customPresets READ customPresets CONSTANT)
    // The built-in presets whose name is hidden (whatever their user agent).
    Q_PROPERTY(vesmara::PresetListModel* hiddenPresets READ hiddenPresets CONSTANT)
    Q_PROPERTY(QString saveError READ saveError WRITE setSaveError NOTIFY saveErrorChanged)
    Q_PROPERTY(QString keptCopy READ keptCopy WRITE setKeptCopy NOTIFY keptCopyChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // While a deletion can be undone: what the undo offer says; else "".
    Q_PROPERTY(QString undoText READ undoText NOTIFY undoChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoChanged)
    // How long a deletion can be undone, in milliseconds.
    Q_PROPERTY(int undoInterval READ undoInterval WRITE setUndoInterval NOTIFY undoChanged)

public:
    explicit PresetsModel(QObject* parent = nullptr);
    ~PresetsModel() override;

    AppServices* services() const { return services_; }
    void setServices(AppServices* services);
    QString selectedTab() const { return selectedTab_; }
    void setSelectedTab(const QString& tab);
    bool isShowingNewPreset() const { return isShowingNewPreset_; }
    void setShowingNewPreset(bool showing);
    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    PresetListModel* builtInPresets() { return &builtIn_; }
    PresetListModel* customPresets() { return &custom_; }
    PresetListModel* hiddenPresets() { return &hidden_; }
    QString saveError() const { return saveError_; }
    void setSaveError(const QString& error);
    QString keptCopy() const { return keptCopy_; }
    void setKeptCopy(const QString& path);
    bool active() const { return active_; }
    void setActive(bool active);
    QString undoText() const;
    bool canUndo() const { return !deleted_.empty(); }
    int undoInterval() const { return undoTimer_.interval(); }
    void setUndoInterval(int milliseconds);

    // Hides the built-in preset at the row of builtInPresets (by name: every
    // built-in preset of that name goes).
    Q_INVOKABLE void hide(int row);
    // Unhides the name of the preset at the row of hiddenPresets.
    Q_INVOKABLE void unhide(int row);
    // Deletes the custom presets at these rows of customPresets: each in
    // ascending order is removed and the custom list saved, once per row.
    // They can be put back with undoDelete() for undoInterval.
    Q_INVOKABLE void deleteCustom(const QVariantList& rows);
    Q_INVOKABLE void deleteCustomAt(int row) { deleteCustom({row}); }
    // Puts back what the last deletions removed, each where it stood.
    Q_INVOKABLE void undoDelete();
    // Ends the undo offer.
    Q_INVOKABLE void dismissUndo();
    // The preset with this id as the library holds it now (for the detail
    // screen and the editor); invalid when there is none.
    Q_INVOKABLE QVariant presetWithId(const QString& id) const;
    // Puts the preset's user agent on the pasteboard, with the operating-
    // system placeholders filled in as the browser receives it.
    Q_INVOKABLE void copyUserAgent(const QString& id);
    // Reloads the library from the store (other programs' changes).
    Q_INVOKABLE void reload();
    // How often the shown screen looks for other programs' changes, in
    // milliseconds.
    int watchInterval() const { return watch_.interval(); }
    void setWatchInterval(int milliseconds) { watch_.setInterval(milliseconds); }

signals:
    void servicesChanged();
    void selectedTabChanged();
    void isShowingNewPresetChanged();
    void searchTextChanged();
    void saveErrorChanged();
    void keptCopyChanged();
    void activeChanged();
    void undoChanged();

private:
    struct Deleted {
        Preset preset;
        std::optional<Uuid> before;  // the custom preset it stood in front of
    };

    void recompute();
    void watch(PresetStore* store);
    // True when stored; otherwise shows why.
    bool report(const platform::StoreResult& result);
    PresetStore* store() const { return services_ ? &services_->presets() : nullptr; }

    QPointer<AppServices> services_;
    PresetStore* watched_ = nullptr;
    std::vector<PresetStore::ObserverId> observers_;
    QString selectedTab_ = QStringLiteral("visible");
    bool isShowingNewPreset_ = false;
    QString searchText_;
    PresetListModel builtIn_;
    PresetListModel custom_;
    PresetListModel hidden_;
    QString saveError_;
    QString keptCopy_;
    std::filesystem::path keptCopySeen_;
    bool active_ = false;
    std::vector<Deleted> deleted_;
    QTimer undoTimer_;
    QTimer watch_;
    platform::qt::Pasteboard pasteboard_;
};

// Whether a search for `text` finds the preset: each of its words (split at
// white space; none: every preset) occurs, ignoring case, in the preset's
// name (as stored or as shown, with `bundle`) or in its user agent (as
// written or as the browser receives it, placeholders filled in).
bool presetMatchesSearch(const Preset& preset, const QString& text, const platform::Bundle* bundle);

} // namespace vesmara
