#include "SettingsModel.h"

#include "Model/UserAgentText.h"
#include "Platform/Qt/FaviconLoader.h"
#include "Presets/PresetStore.h"

#include <QGuiApplication>

#include <algorithm>

namespace vesmara {

namespace {
constexpr int watchIntervalMilliseconds = 1000;
constexpr int defaultUndoMilliseconds = 6000;
} // namespace

SettingsModel::SettingsModel(QObject* parent)
    : QObject(parent),
      newFields_({&state_.newSiteSettingDomain, &state_.newSiteSettingUserAgent, &state_.newSiteSettingViewport,
                  &state_.newSiteSettingShouldSave, &state_.newSiteSettingOwn}),
      editFields_({&state_.editingSiteSettingDomain, &state_.editingSiteSettingUserAgent,
                   &state_.editingSiteSettingViewport, &state_.editingSiteSettingShouldSave,
                   &state_.editingSiteSettingOwn}),
      fetchesFavicons_(qEnvironmentVariable("VESMARA_SITE_ICONS") != QLatin1String("off")) {
    // The sheets' entries are stored when the user confirms; the editor
    // shows what went wrong, this screen what was kept.
    auto add = [this](const SiteSetting& entry) -> SettingsResult {
        if (!service_) return {SettingsResult::Status::storageError, "no settings store"};
        auto result = service_->addSite(entry);
        if (!result.keptCopy().empty()) setKeptCopy(QString::fromStdString(result.keptCopy().string()));
        if (result.ok() && result.siteCount() > kExtensionSiteLimit)
            setSaveError(QString::fromStdString("The per-site list now has " + std::to_string(result.siteCount()) +
                                                " entries; the browser extension applies only the first " +
                                                std::to_string(kExtensionSiteLimit) + "."));
        return result;
    };
    newFields_.setCommitter([this, add] { return add(state_.newSiteSetting()); });
    editFields_.setCommitter([this]() -> SettingsResult {
        if (!service_) return {SettingsResult::Status::storageError, "no settings store"};
        auto result = service_->updateSite(state_.editingSiteSettingOriginalDomain, state_.editingSiteSetting());
        if (!result.keptCopy().empty()) setKeptCopy(QString::fromStdString(result.keptCopy().string()));
        return result;
    });
    // The edited entry was removed meanwhile: the edit as a new entry.
    editFields_.setAddAgain([this, add] { return add(state_.editingSiteSetting()); });
    undoTimer_.setSingleShot(true);
    undoTimer_.setInterval(defaultUndoMilliseconds);
    connect(&undoTimer_, &QTimer::timeout, this, &SettingsModel::dismissUndo);
    connect(this, &SettingsModel::globalUserAgentChanged, this, &SettingsModel::updateGlobalPresetName);
    watch_.setInterval(watchIntervalMilliseconds);
    connect(&watch_, &QTimer::timeout, this, &SettingsModel::refresh);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState appState) {
            if (appState == Qt::ApplicationActive) refresh();
        });
}

SettingsModel::SettingsModel(SettingsService& settings, QObject* parent) : SettingsModel(parent) {
    useService(&settings);
}

void SettingsModel::setServices(AppServices* services) {
    if (services == services_) return;
    stopObservingPresets();
    services_ = services;
    if (services_) {
        PresetStore& library = services_->presets();
        presetObservers_ = {library.observePresets([this] { updateGlobalPresetName(); }),
                            library.observeHiddenPresetNames([this] { updateGlobalPresetName(); })};
    }
    useService(services ? &services->settings() : nullptr);
    updateGlobalPresetName();
    emit servicesChanged();
}

void SettingsModel::stopObservingPresets() {
    if (services_)
        for (auto id : presetObservers_) services_->presets().removeObserver(id);
    presetObservers_.clear();
}

void SettingsModel::updateGlobalPresetName() {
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

void SettingsModel::useService(SettingsService* service) {
    service_ = service;
    refresh();
}

void SettingsModel::setSaveError(const QString& error) {
    if (error == saveError_) return;
    saveError_ = error;
    emit saveErrorChanged();
}

void SettingsModel::setKeptCopy(const QString& path) {
    if (path == keptCopy_) return;
    keptCopy_ = path;
    emit keptCopyChanged();
}

bool SettingsModel::report(const SettingsResult& result) {
    if (!result.keptCopy().empty()) setKeptCopy(QString::fromStdString(result.keptCopy().string()));
    if (result.status() != SettingsResult::Status::storageError) return true;
    setSaveError(QString::fromStdString(result.reason()));
    // Show what the store really holds.
    refresh();
    return false;
}

SettingsModel::~SettingsModel() { stopObservingPresets(); }

void SettingsModel::setFetchesFavicons(bool fetches) {
    if (fetches == fetchesFavicons_) return;
    fetchesFavicons_ = fetches;
    if (!fetches) faviconLoader_.reset();  // stops what is running
    emit faviconLoaderChanged();
}

QObject* SettingsModel::faviconLoader() {
    if (!fetchesFavicons_) return nullptr;
    if (!faviconLoader_) faviconLoader_ = std::make_unique<platform::qt::FaviconLoader>();
    return faviconLoader_.get();
}

void SettingsModel::setGlobalUserAgent(const QString& userAgent) {
    if (!service_) return;
    // One line: a typed or pasted line break is dropped as it comes in.
    const std::string typed = userAgent.toStdString();
    const std::string text = withoutControlCharacters(typed);
    if (!report(service_->setGlobalUserAgent(text))) return;
    if (text == userAgentSeen_) {
        if (text != typed) emit globalUserAgentChanged();  // the field shows the cleaned text
        return;
    }
    userAgentSeen_ = text;
    emit globalUserAgentChanged();
}

std::optional<Viewport> SettingsModel::globalViewport() const {
    if (viewportSeen_.empty()) return std::nullopt;
    return viewportFromRawValue(viewportSeen_);
}

void SettingsModel::setGlobalViewport(std::optional<Viewport> viewport) {
    if (!service_ || !report(service_->setGlobalViewport(viewport))) return;
    const std::string text = service_->globalViewportString();
    if (text == viewportSeen_) return;
    viewportSeen_ = text;
    emit globalViewportChanged();
}

void SettingsModel::setShowingNewSiteSettingView(bool showing) {
    if (showing == isShowingNewSiteSettingView()) return;
    state_.setShowingNewSiteSettingView(showing);
    emit isShowingNewSiteSettingViewChanged();
    if (showing) return;
    newFields_.fieldsReplaced();
    refresh();
}

void SettingsModel::setShowingEditSiteSettingView(bool showing) {
    if (showing == isShowingEditSiteSettingView()) return;
    state_.setShowingEditSiteSettingView(showing);
    emit isShowingEditSiteSettingViewChanged();
    if (showing) return;
    editFields_.fieldsReplaced();
    refresh();
}

void SettingsModel::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active_) {
        refresh();
        watch_.start();
    } else {
        watch_.stop();
    }
    emit activeChanged();
}

void SettingsModel::editSiteSetting(int row) {
    const SiteSetting* entry = list_.at(row);
    if (!entry) return;
    const bool wasShowing = isShowingEditSiteSettingView();
    state_.editSiteSetting(*entry);
    editFields_.fieldsReplaced();
    editFields_.markUnedited();
    if (!wasShowing) emit isShowingEditSiteSettingViewChanged();
}

void SettingsModel::deleteSiteSetting(const QString& domain) {
    if (!service_) return;
    const std::string name = domain.toStdString();
    const auto sites = service_->siteSettings();
    const auto found =
        std::find_if(sites.begin(), sites.end(), [&](const SiteSetting& site) { return site.domain == name; });
    // A domain no longer listed is no failure here: the list stays as
    // stored and the extension is told to reload it all the same.
    const auto result = service_->removeSite(name);
    if (report(result) && result.ok() && found != sites.end()) {
        deleted_.push_back({*found, static_cast<std::size_t>(found - sites.begin())});
        undoTimer_.start();
        emit undoChanged();
    }
    refresh();
}

void SettingsModel::undoDelete() {
    if (!service_ || deleted_.empty()) return;
    undoTimer_.stop();
    // Latest first, so each goes back to the place it had.
    while (!deleted_.empty()) {
        const Deleted entry = deleted_.back();
        deleted_.pop_back();
        const auto result = service_->insertSite(entry.entry, entry.position);
        // Listed again meanwhile: the entry there now stays.
        if (result.status() != SettingsResult::Status::duplicateDomain && !report(result)) break;
    }
    deleted_.clear();
    emit undoChanged();
    refresh();
}

void SettingsModel::dismissUndo() {
    undoTimer_.stop();
    if (deleted_.empty()) return;
    deleted_.clear();
    emit undoChanged();
}

QStringList SettingsModel::deletedDomains() const {
    QStringList domains;
    for (const auto& entry : deleted_) domains.append(QString::fromStdString(entry.entry.domain));
    return domains;
}

void SettingsModel::setUndoInterval(int milliseconds) {
    if (milliseconds == undoTimer_.interval()) return;
    undoTimer_.setInterval(milliseconds);
    emit undoChanged();
}

QString SettingsModel::globalViewportNameKey() const {
    const std::string_view raw = rawValue(viewportOrNone(globalViewport()));
    return QStringLiteral("Viewport.") + QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

bool SettingsModel::domainExists(const QString& domain) const {
    return service_ && service_->domainExists(domain.toStdString());
}

void SettingsModel::flagExtensionUpdate() {
    if (service_) report(service_->flagExtensionUpdate());
}

void SettingsModel::refresh() {
    if (!service_) return;
    // What other programs did to the library (a look at its keys; the
    // observers above follow when it changed).
    if (services_ && active_) services_->presets().refresh();
    if (auto text = service_->globalUserAgent(); text != userAgentSeen_) {
        userAgentSeen_ = std::move(text);
        emit globalUserAgentChanged();
    }
    if (auto text = service_->globalViewportString(); text != viewportSeen_) {
        viewportSeen_ = std::move(text);
        emit globalViewportChanged();
    }
    if (auto text = service_->siteSettingsText(); text != siteSettingsSeen_) {
        siteSettingsSeen_ = std::move(text);
        list_.setSettings(service_->siteSettings());
    }
}

GlobalSettingsModel::GlobalSettingsModel(QObject* parent) : UserAgentBinding(parent) {}

void GlobalSettingsModel::setSettings(SettingsModel* settings) {
    if (settings == settings_) return;
    if (settings_) disconnect(settings_, nullptr, this, nullptr);
    settings_ = settings;
    if (settings_) {
        connect(settings_, &SettingsModel::globalUserAgentChanged, this, &UserAgentBinding::userAgentChanged);
        connect(settings_, &SettingsModel::globalViewportChanged, this, &UserAgentBinding::viewportChanged);
    }
    emit settingsChanged();
    emit userAgentChanged();
    emit viewportChanged();
}

std::string GlobalSettingsModel::userAgent() const {
    return settings_ ? settings_->globalUserAgent().toStdString() : std::string();
}

void GlobalSettingsModel::setUserAgent(const std::string& userAgent) {
    if (settings_) settings_->setGlobalUserAgent(QString::fromStdString(userAgent));
}

std::optional<Viewport> GlobalSettingsModel::viewport() const {
    return settings_ ? settings_->globalViewport() : std::nullopt;
}

void GlobalSettingsModel::setViewport(std::optional<Viewport> viewport) {
    if (settings_) settings_->setGlobalViewport(viewport);
}

} // namespace vesmara
