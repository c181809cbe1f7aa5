#pragma once

#include "Model/EditorMode.h"
#include "Model/Preset.h"
#include "Views/App/AppServices.h"
#include "Views/Settings/UserAgentBinding.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vesmara {

// The preset editor sheet: creates a custom preset ("new") or changes one
// ("edit"), built-in presets included. Its fields are its own until the
// user confirms; then the draft goes to the library (addPreset or
// updatePreset) and the sheet closes once it is stored. A draft the
// library's rules refuse (a name another preset has, no user agent) shows
// the refusal alert, a store that refuses the save-error alert; either
// keeps the sheet open as typed.
//
// The user agent and the viewport are the binding the editing sections
// work on (as typed, except that control characters are dropped: a user
// agent is one line).
class PresetEditorModel : public UserAgentBinding {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesmara::AppServices* services READ services WRITE setServices NOTIFY servicesChanged)
    // "new" or "edit".
    Q_PROPERTY(QString mode READ modeText WRITE setModeText NOTIFY modeChanged)
    // The edited preset (a preset value, see PresetValue.h); invalid for none.
    Q_PROPERTY(QVariant editingPreset READ editingPresetValue WRITE setEditingPresetValue NOTIFY
                   editingPresetChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString imageName READ imageName WRITE setImageName NOTIFY imageNameChanged)
    // The image asset named imageName; empty when there is none (the icon
    // row then stays empty: it draws no symbol).
    Q_PROPERTY(QUrl imageUrl READ imageUrl NOTIFY imageNameChanged)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString titleKey READ titleKey NOTIFY modeChanged)
    // The text of the confirm button where the system has no standard one.
    Q_PROPERTY(QString confirmKey READ confirmKey NOTIFY modeChanged)
    // True exactly when the name holds at least one character.
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY nameChanged)
    // The edited preset's reference rows; when there are any they replace
    // the source field.
    Q_PROPERTY(QVariantList references READ references NOTIFY editingPresetChanged)
    Q_PROPERTY(bool showsSourceField READ showsSourceField NOTIFY editingPresetChanged)
    // The icon picker's tiles: { name, displayName, imageUrl } in the
    // picker's order (imageUrl empty for a symbol).
    Q_PROPERTY(QVariantList iconChoices READ iconChoices NOTIFY servicesChanged)
    Q_PROPERTY(bool isShowingIconPicker READ isShowingIconPicker WRITE setShowingIconPicker NOTIFY
                   isShowingIconPickerChanged)
    Q_PROPERTY(QString safariURL READ safariURL WRITE setSafariURL NOTIFY safariURLChanged)
    Q_PROPERTY(QString saveError READ saveError WRITE setSaveError NOTIFY saveErrorChanged)
    // Why the library refused the draft, as the alert says it: its title
    // and message; both empty when it did not. Setting the message to ""
    // closes the alert.
    Q_PROPERTY(QString refusalTitle READ refusalTitle NOTIFY refusalChanged)
    Q_PROPERTY(QString refusal READ refusal WRITE setRefusal NOTIFY refusalChanged)
    // The fields differ from what the editor started from (the preset as
    // loaded, or a new preset's defaults).
    Q_PROPERTY(bool isEdited READ isEdited NOTIFY fieldsChanged)
    // Editing a custom preset's user agent: the settings that use its user
    // agent as it is stored (domains; "" for the global one), which follow
    // the edit only when settingsFollow is on (the user agrees; off when the
    // editor opens).
    Q_PROPERTY(QStringList settingsThatWouldFollow READ settingsThatWouldFollow NOTIFY followingChanged)
    Q_PROPERTY(bool settingsFollow READ settingsFollow WRITE setSettingsFollow NOTIFY followingChanged)

public:
    explicit PresetEditorModel(QObject* parent = nullptr);

    // The icons the picker offers, in order: the app's thirteen images,
    // then the plain globe (a symbol).
    static const QStringList& iconNames();

    AppServices* services() const { return services_; }
    void setServices(AppServices* services);
    EditorMode mode() const { return mode_; }
    void setMode(EditorMode mode);
    QString modeText() const;
    void setModeText(const QString& text);
    const std::optional<Preset>& editingPreset() const { return editingPreset_; }
    void setEditingPreset(std::optional<Preset> preset);
    QVariant editingPresetValue() const;
    void setEditingPresetValue(const QVariant& value);

    QString name() const { return name_; }
    void setName(const QString& name);
    QString imageName() const { return imageName_; }
    void setImageName(const QString& name);
    QUrl imageUrl() const;
    QString source() const { return source_; }
    void setSource(const QString& source);
    std::string userAgent() const override { return userAgent_; }
    void setUserAgent(const std::string& userAgent) override;
    std::optional<Viewport> viewport() const override { return viewport_; }
    void setViewport(std::optional<Viewport> viewport) override;

    QString titleKey() const;
    QString confirmKey() const;
    bool canConfirm() const { return !name_.isEmpty(); }
    QVariantList references() const;
    bool showsSourceField() const;
    QVariantList iconChoices() const;
    bool isShowingIconPicker() const { return isShowingIconPicker_; }
    void setShowingIconPicker(bool showing);
    QString safariURL() const { return safariURL_; }
    void setSafariURL(const QString& url);
    QString saveError() const { return saveError_; }
    void setSaveError(const QString& error);
    QString refusalTitle() const { return refusalTitle_; }
    QString refusal() const { return refusal_; }
    // Only the empty text is taken (closing the alert).
    void setRefusal(const QString& message);

    // Fills the fields from the edited preset (each time the editor is
    // shown); without one, nothing changes.
    Q_INVOKABLE void load();
    bool isEdited() const;
    // The preset saving hands to the library: in "edit" mode with a preset,
    // that preset changed by the fields; otherwise a new custom preset.
    Preset draft() const;
    // Hands the draft to the library; stored, the sheet asks to close.
    Q_INVOKABLE void save();
    // Asks to close without saving.
    Q_INVOKABLE void cancel();
    // The icon picker's choice (Done, Return or a double click on a tile):
    // the tile's name becomes the icon, the picker closes.
    Q_INVOKABLE void chooseIcon(const QString& name);
    // A tap on the reference row at the index (see PresetDetailModel).
    Q_INVOKABLE void openReference(int index);

signals:
    void servicesChanged();
    void modeChanged();
    void editingPresetChanged();
    void nameChanged();
    void imageNameChanged();
    void sourceChanged();
    void isShowingIconPickerChanged();
    void safariURLChanged();
    void saveErrorChanged();
    void refusalChanged();
    // The sheet should close now.
    void dismissRequested();
    // Any field changed (for isEdited).
    void fieldsChanged();
    void followingChanged();

private:
    void updateFollowing();
    QStringList following_;
    bool settingsFollow_ = false;

public:
    QStringList settingsThatWouldFollow() const { return following_; }
    bool settingsFollow() const { return settingsFollow_; }
    void setSettingsFollow(bool follow);

private:
    struct Fields {
        QString name;
        QString imageName;
        QString source;
        std::string userAgent;
        std::optional<Viewport> viewport;
        bool operator==(const Fields&) const = default;
    };
    Fields fields() const { return {name_, imageName_, source_, userAgent_, viewport_}; }
    // Shows the refusal of the string-table entry "<key>.Title" /
    // "<key>.Message" (its %1 filled with `argument`).
    void refuse(const std::string& key, const QString& argument = {});
    Fields loaded_;

    QPointer<AppServices> services_;
    EditorMode mode_ = EditorMode::new_;
    std::optional<Preset> editingPreset_;
    QString name_;
    QString imageName_ = QStringLiteral("Safari");
    std::string userAgent_;
    QString source_;
    std::optional<Viewport> viewport_;
    bool isShowingIconPicker_ = false;
    QString safariURL_;
    QString saveError_;
    QString refusalTitle_;
    QString refusal_;
};

} // namespace vesmara
