/*
 * Holds the last seen copies of the global user agent and viewport and announces when they change.
 * A setter writes to the settings service first and updates its copy only after report() accepts
 * the result; refresh() brings in what others wrote. The preset name is derived from the seen user
 * agent and the preset library, so it is worked out again when either changes.
 */
#include "GlobalSettingsModel.h"

#include "Model/UserAgentText.h"

namespace vesmara {

GlobalSettingsModel::GlobalSettingsModel(QObject* parent) : UserAgentBinding(parent) {
    // The name is connected before the base class's signal, so it is already up to date when
    // listeners of userAgentChanged run.
    connect(this, &GlobalSettingsModel::globalUserAgentChanged, this, &GlobalSettingsModel::updateGlobalPresetName);
    connect(this, &GlobalSettingsModel::globalUserAgentChanged, this, &UserAgentBinding::userAgentChanged);
    connect(this, &GlobalSettingsModel::globalViewportChanged, this, &UserAgentBinding::viewportChanged);
}

// Delegating makes the connections first, so the values read by useService already reach their
// listeners.
GlobalSettingsModel::GlobalSettingsModel(SettingsService& settings, QObject* parent) : GlobalSettingsModel(parent) {
    useService(&settings);
}

// The observers capture `this`, so they must be gone before the model is.
GlobalSettingsModel::~GlobalSettingsModel() { stopObservingPresets(); }

void GlobalSettingsModel::setServices(AppServices* services) {
    if (services == services_) return;
    // Has to come before the assignment, since the observers are removed from the library of the
    // old services.
    stopObservingPresets();
    services_ = services;
    if (services_) {
        PresetStore& library = services_->presets();
        presetObservers_ = {library.observePresets([this] { updateGlobalPresetName(); }),
                            library.observeHiddenPresetNames([this] { updateGlobalPresetName(); })};
    }
    useService(services ? &services->settings() : nullptr);
    // Called directly because the new library may name the same user agent differently, in which
    // case refresh() sends no signal.
    updateGlobalPresetName();
    emit servicesChanged();
}

void GlobalSettingsModel::stopObservingPresets() {
    if (services_)
        for (auto id : presetObservers_) services_->presets().removeObserver(id);
    presetObservers_.clear();
}

// The menu's presets are searched first, built-in before custom, and the whole library only if
// none of them matches. That way a hidden preset gives its name only when no visible one fits.
void GlobalSettingsModel::updateGlobalPresetName() {
    QString name;
    if (services_) {
        const PresetStore& library = services_->presets();
        auto menu = library.visibleBuiltInPresets();
        const auto custom = library.customPresets();
        menu.insert(menu.end(), custom.begin(), custom.end());
        const Preset* preset = presetSending(menu, userAgentSeen_);
        if (!preset) preset = presetSending(library.presets(), userAgentSeen_);
        if (preset) name = QString::fromStdString(displayName(*preset, services_->bundle()));
    }
    if (name == globalPresetName_) return;
    globalPresetName_ = name;
    emit globalPresetNameChanged();
}

void GlobalSettingsModel::useService(SettingsService* service) {
    service_ = service;
    refresh();
}

void GlobalSettingsModel::setSaveError(const QString& error) {
    if (error == saveError_) return;
    saveError_ = error;
    emit saveErrorChanged();
}

// Only a storage error counts as a failure; any other status lets the caller carry on.
bool GlobalSettingsModel::report(const SettingsResult& result) {
    if (result.status() != SettingsResult::Status::storageError) return true;
    setSaveError(QString::fromStdString(result.reason()));
    // Show what the store really holds.
    refresh();
    return false;
}

void GlobalSettingsModel::setGlobalUserAgent(const QString& userAgent) {
    if (!service_) return;
    // One line: a typed or pasted line break is dropped as it comes in.
    const std::string typed = userAgent.toStdString();
    const std::string text = withoutControlCharacters(typed);
    if (!report(service_->setGlobalUserAgent(text))) return;
    // Typing a line break at the end of the stored text cleans to the same text, so nothing
    // changed, yet the field still shows the break. The signal makes it read the value again.
    if (text == userAgentSeen_) {
        if (text != typed) emit globalUserAgentChanged();  // the field shows the cleaned text
        return;
    }
    userAgentSeen_ = text;
    emit globalUserAgentChanged();
}

std::optional<Viewport> GlobalSettingsModel::globalViewport() const {
    if (viewportSeen_.empty()) return std::nullopt;
    return viewportFromRawValue(viewportSeen_);
}

void GlobalSettingsModel::setGlobalViewport(std::optional<Viewport> viewport) {
    if (!service_ || !report(service_->setGlobalViewport(viewport))) return;
    // The text is read back from the service, which decides how a viewport is stored, so the
    // comparison is between stored forms.
    const std::string text = service_->globalViewportString();
    if (text == viewportSeen_) return;
    viewportSeen_ = text;
    emit globalViewportChanged();
}

QString GlobalSettingsModel::globalViewportNameKey() const {
    const std::string_view raw = rawValue(viewportOrNone(globalViewport()));
    return QStringLiteral("Viewport.") + QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

void GlobalSettingsModel::flagExtensionUpdate() {
    if (service_) report(service_->flagExtensionUpdate());
}

void GlobalSettingsModel::refresh() {
    if (!service_) return;
    // The copy is updated before the signal because updateGlobalPresetName, which runs on it,
    // reads userAgentSeen_.
    if (auto text = service_->globalUserAgent(); text != userAgentSeen_) {
        userAgentSeen_ = std::move(text);
        emit globalUserAgentChanged();
    }
    if (auto text = service_->globalViewportString(); text != viewportSeen_) {
        viewportSeen_ = std::move(text);
        emit globalViewportChanged();
    }
}

} // namespace vesmara
