#include "PresetEditorModel.h"

#include "Model/UserAgentText.h"
#include "PresetListModel.h"
#include "PresetValue.h"
#include "Presets/PresetStore.h"
#include "ReferenceRow.h"

#include <QVariantMap>

namespace vesmara {

PresetEditorModel::PresetEditorModel(QObject* parent) : UserAgentBinding(parent) {
    loaded_ = fields();  // a new preset's defaults (the fields are set up by now)
    for (auto changed : {&PresetEditorModel::nameChanged, &PresetEditorModel::imageNameChanged,
                         &PresetEditorModel::sourceChanged})
        connect(this, changed, this, &PresetEditorModel::fieldsChanged);
    connect(this, &UserAgentBinding::userAgentChanged, this, &PresetEditorModel::fieldsChanged);
    connect(this, &UserAgentBinding::viewportChanged, this, &PresetEditorModel::fieldsChanged);
}

bool PresetEditorModel::isEdited() const { return !(fields() == loaded_); }

const QStringList& PresetEditorModel::iconNames() {
    static const QStringList names{
        QStringLiteral("Safari"), QStringLiteral("Chrome"),   QStringLiteral("Edgeium"),
        QStringLiteral("EdgeHTML"), QStringLiteral("IE"),     QStringLiteral("Apple"),
        QStringLiteral("Google"), QStringLiteral("Bing"),     QStringLiteral("OpenAI"),
        QStringLiteral("Claude"), QStringLiteral("SonyPlaystation"), QStringLiteral("SonyPlaystation5"),
        QStringLiteral("Xbox"), QStringLiteral("globe"),
    };
    return names;
}

void PresetEditorModel::setServices(AppServices* services) {
    if (services == services_) return;
    services_ = services;
    emit servicesChanged();
    emit imageNameChanged();
    emit editingPresetChanged();
}

void PresetEditorModel::setMode(EditorMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    emit modeChanged();
}

QString PresetEditorModel::modeText() const {
    return mode_ == EditorMode::edit ? QStringLiteral("edit") : QStringLiteral("new");
}

void PresetEditorModel::setModeText(const QString& text) {
    setMode(text == QLatin1String("edit") ? EditorMode::edit : EditorMode::new_);
}

void PresetEditorModel::setEditingPreset(std::optional<Preset> preset) {
    editingPreset_ = std::move(preset);
    emit editingPresetChanged();
}

QVariant PresetEditorModel::editingPresetValue() const { return presetVariant(editingPreset_); }

void PresetEditorModel::setEditingPresetValue(const QVariant& value) { setEditingPreset(presetFromVariant(value)); }

void PresetEditorModel::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    emit nameChanged();
}

void PresetEditorModel::setImageName(const QString& name) {
    if (name == imageName_) return;
    imageName_ = name;
    emit imageNameChanged();
}

QUrl PresetEditorModel::imageUrl() const {
    return services_ ? presetImageUrl(imageName_, services_->bundle()) : QUrl();
}

void PresetEditorModel::setSource(const QString& source) {
    if (source == source_) return;
    source_ = source;
    emit sourceChanged();
}

void PresetEditorModel::setUserAgent(const std::string& typed) {
    // One line: a typed or pasted line break is dropped as it comes in.
    const std::string userAgent = withoutControlCharacters(typed);
    if (userAgent == userAgent_) {
        if (userAgent != typed) emit userAgentChanged();  // the field shows the cleaned text
        return;
    }
    userAgent_ = userAgent;
    emit userAgentChanged();
    updateFollowing();
}

void PresetEditorModel::updateFollowing() {
    QStringList names;
    if (services_ && editingPreset_ && mode_ == EditorMode::edit)
        for (const auto& setting : services_->presets().settingsThatWouldFollow(*editingPreset_, userAgent_))
            names << (setting.global ? QString() : QString::fromStdString(setting.domain));
    names.removeDuplicates();
    if (names == following_) return;
    following_ = names;
    emit followingChanged();
}

void PresetEditorModel::setSettingsFollow(bool follow) {
    if (follow == settingsFollow_) return;
    settingsFollow_ = follow;
    emit followingChanged();
}

void PresetEditorModel::setViewport(std::optional<Viewport> viewport) {
    if (viewport == viewport_) return;
    viewport_ = viewport;
    emit viewportChanged();
}

QString PresetEditorModel::titleKey() const {
    return mode_ == EditorMode::edit ? QStringLiteral("ViewTitle.Presets.Edit") : QStringLiteral("ViewTitle.Presets.New");
}

QString PresetEditorModel::confirmKey() const {
    return mode_ == EditorMode::edit ? QStringLiteral("Shared.Save") : QStringLiteral("Shared.Add");
}

QVariantList PresetEditorModel::references() const {
    if (!editingPreset_ || !services_) return {};
    return referenceItems(referenceRows(allSources(*editingPreset_), services_->bundle()));
}

bool PresetEditorModel::showsSourceField() const {
    return !editingPreset_ || allSources(*editingPreset_).empty();
}

QVariantList PresetEditorModel::iconChoices() const {
    QVariantList choices;
    for (const auto& name : iconNames())
        choices.append(QVariantMap{
            {QStringLiteral("name"), name},
            {QStringLiteral("displayName"), services_ ? QString::fromStdString(services_->bundle().localizedString(
                                                             "Presets.Icon." + name.toStdString()))
                                                      : name},
            {QStringLiteral("imageUrl"), services_ ? presetImageUrl(name, services_->bundle()) : QUrl()},
        });
    return choices;
}

void PresetEditorModel::setShowingIconPicker(bool showing) {
    if (showing == isShowingIconPicker_) return;
    isShowingIconPicker_ = showing;
    emit isShowingIconPickerChanged();
}

void PresetEditorModel::setSafariURL(const QString& url) {
    if (url == safariURL_) return;
    safariURL_ = url;
    emit safariURLChanged();
}

void PresetEditorModel::setSaveError(const QString& error) {
    if (error == saveError_) return;
    saveError_ = error;
    emit saveErrorChanged();
}

void PresetEditorModel::setRefusal(const QString& message) {
    if (!message.isEmpty() || refusal_.isEmpty()) return;
    refusal_.clear();
    refusalTitle_.clear();
    emit refusalChanged();
}

void PresetEditorModel::refuse(const std::string& key, const QString& argument) {
    if (!services_) return;
    const auto& bundle = services_->bundle();
    refusalTitle_ = QString::fromStdString(bundle.localizedString(key + ".Title"));
    QString message = QString::fromStdString(bundle.localizedString(key + ".Message"));
    refusal_ = argument.isEmpty() ? message : message.arg(argument);
    emit refusalChanged();
}

void PresetEditorModel::load() {
    if (!editingPreset_) return;
    setName(QString::fromStdString(editingPreset_->name));
    setImageName(QString::fromStdString(editingPreset_->imageName));
    // Stored as it is, even a user agent some other program wrote.
    if (editingPreset_->userAgent != userAgent_) {
        userAgent_ = editingPreset_->userAgent;
        emit userAgentChanged();
    }
    const auto references = allSources(*editingPreset_);
    setSource(references.empty() ? QString() : QString::fromStdString(references.front()));
    setViewport(editingPreset_->viewport);
    loaded_ = fields();
    emit fieldsChanged();
}

Preset PresetEditorModel::draft() const {
    const std::string source = source_.toStdString();
    if (mode_ == EditorMode::edit && editingPreset_) {
        Preset changed = *editingPreset_;  // id, isBuiltIn and the references
        changed.name = name_.toStdString();
        changed.imageName = imageName_.toStdString();
        changed.userAgent = userAgent_;
        changed.viewport = viewport_;
        // With references the source field is hidden behind them and they
        // stay exactly as they were; without, the field becomes the source.
        if (allSources(*editingPreset_).empty())
            changed.source = source.empty() ? std::nullopt : std::optional<std::string>(source);
        return changed;
    }
    Preset created;  // a fresh random id
    created.name = name_.toStdString();
    created.imageName = imageName_.toStdString();
    created.userAgent = userAgent_;
    created.viewport = viewport_;
    if (!source.empty()) created.source = source;
    created.isBuiltIn = false;
    return created;
}

void PresetEditorModel::save() {
    if (!canConfirm() || !services_) return;
    auto& library = services_->presets();
    const Preset preset = draft();
    const auto result = mode_ == EditorMode::edit && editingPreset_
                            ? library.updatePreset(preset, settingsFollow_ && !following_.isEmpty(), nullptr)
                            : library.addPreset(preset);
    using Status = PresetResult::Status;
    switch (result.status()) {
    case Status::ok:
        emit dismissRequested();
        return;
    case Status::emptyName:
        refuse("Error.EmptyPresetName");
        return;
    case Status::emptyUserAgent:
        refuse("Error.EmptyPresetUserAgent");
        return;
    case Status::invalidUserAgent:
        refuse("Error.InvalidPresetUserAgent", QString::fromStdString(result.reason()));
        return;
    case Status::duplicateName:
        refuse("Error.DuplicatePresetName", QString::fromStdString(result.reason()));
        return;
    case Status::storageError:
        setSaveError(QString::fromStdString(result.reason()));
        return;
    }
}

void PresetEditorModel::cancel() { emit dismissRequested(); }

void PresetEditorModel::chooseIcon(const QString& name) {
    setImageName(name);
    setShowingIconPicker(false);
}

void PresetEditorModel::openReference(int index) {
    if (!editingPreset_ || !services_) return;
    const auto rows = referenceRows(allSources(*editingPreset_), services_->bundle());
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return;
    const auto& row = rows[static_cast<std::size_t>(index)];
    if (!row.opensInApp) return;
    // Where the in-app browser cannot run, the web browser shows it.
    if (services_->inAppBrowserAvailable())
        setSafariURL(row.url.toString());
    else
        services_->openInWebBrowser(row.url.toString());
}

} // namespace vesmara
