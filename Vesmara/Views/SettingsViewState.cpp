#include "SettingsViewState.h"

#include "Model/JsonCoding.h"
#include "Model/StoreKeys.h"

#include <algorithm>

namespace vesmara {

SettingsViewState::SettingsViewState(platform::KeyValueStore& sharedDefaults) : defaults_(sharedDefaults) {}

std::string SettingsViewState::globalUserAgent() const { return defaults_.string(keys::userAgent).value_or(""); }

std::string SettingsViewState::globalViewportString() const {
    return defaults_.string(keys::globalViewport).value_or("");
}

std::string SettingsViewState::perSiteUserAgentData() const {
    return defaults_.string(keys::siteSettings).value_or("");
}

void SettingsViewState::setGlobalUserAgent(const std::string& userAgent) {
    const bool changed = userAgent != globalUserAgent();
    defaults_.setString(userAgent, keys::userAgent);
    if (changed) flagExtensionUpdate();
}

std::optional<Viewport> SettingsViewState::globalViewport() const {
    const auto text = globalViewportString();
    if (text.empty()) return std::nullopt;
    return viewportFromRawValue(text);
}

void SettingsViewState::setGlobalViewport(std::optional<Viewport> viewport) {
    defaults_.setString(viewport ? rawValue(*viewport) : "", keys::globalViewport);
    flagExtensionUpdate();
}

std::vector<SiteSetting> SettingsViewState::siteSettings() const {
    const auto text = perSiteUserAgentData();
    if (text.empty()) return {};
    return json::decodeSiteSettings(text).value_or(std::vector<SiteSetting>{});
}

void SettingsViewState::saveSiteSettings(const std::vector<SiteSetting>& settings) {
    defaults_.setString(json::encodeText(settings), keys::siteSettings);
    flagExtensionUpdate();
}

void SettingsViewState::flagExtensionUpdate() {
    defaults_.setBool(true, keys::shouldExtensionUpdate);
    defaults_.synchronize();
}

void SettingsViewState::deleteSiteSetting(const std::string& domain) {
    auto settings = siteSettings();
    std::erase_if(settings, [&](const SiteSetting& s) { return s.domain == domain; });
    saveSiteSettings(settings);
}

bool SettingsViewState::domainExists(const std::string& domain) const {
    const auto settings = siteSettings();
    return std::any_of(settings.begin(), settings.end(), [&](const SiteSetting& s) { return s.domain == domain; });
}

void SettingsViewState::setShowingNewSiteSettingView(bool showing) {
    if (showing == showingNew_) return;
    showingNew_ = showing;
    if (showing || !newSiteSettingShouldSave) return;
    auto settings = siteSettings();
    settings.push_back({newSiteSettingDomain, newSiteSettingUserAgent, newSiteSettingViewport});
    saveSiteSettings(settings);
    newSiteSettingDomain.clear();
    newSiteSettingUserAgent.clear();
    newSiteSettingViewport.reset();
    newSiteSettingShouldSave = false;
}

void SettingsViewState::editSiteSetting(const SiteSetting& entry) {
    editingSiteSettingDomain = entry.domain;
    editingSiteSettingUserAgent = entry.userAgent;
    editingSiteSettingViewport = entry.viewport;
    setShowingEditSiteSettingView(true);
}

void SettingsViewState::setShowingEditSiteSettingView(bool showing) {
    if (showing == showingEdit_) return;
    showingEdit_ = showing;
    if (showing || !editingSiteSettingShouldSave) return;
    auto settings = siteSettings();
    auto it = std::find_if(settings.begin(), settings.end(),
                           [&](const SiteSetting& s) { return s.domain == editingSiteSettingDomain; });
    if (it == settings.end()) return;
    *it = {editingSiteSettingDomain, editingSiteSettingUserAgent, editingSiteSettingViewport};
    saveSiteSettings(settings);
    editingSiteSettingDomain.clear();
    editingSiteSettingUserAgent.clear();
    editingSiteSettingViewport.reset();
    editingSiteSettingShouldSave = false;
}

} // namespace vesmara
