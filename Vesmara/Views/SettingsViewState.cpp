#include "SettingsViewState.h"

namespace vesmara {

void SettingsViewState::setShowingNewSiteSettingView(bool showing) {
    if (showing == showingNew_) return;
    showingNew_ = showing;
    if (showing || !newSiteSettingShouldSave) return;
    newSiteSettingDomain.clear();
    newSiteSettingUserAgent.clear();
    newSiteSettingViewport.reset();
    newSiteSettingOwn = false;
    newSiteSettingShouldSave = false;
}

SiteSetting SettingsViewState::newSiteSetting() const {
    return {newSiteSettingDomain, newSiteSettingUserAgent, newSiteSettingViewport, newSiteSettingOwn};
}

void SettingsViewState::editSiteSetting(const SiteSetting& entry) {
    editingSiteSettingOriginalDomain = entry.domain;
    editingSiteSettingDomain = entry.domain;
    editingSiteSettingUserAgent = entry.userAgent;
    editingSiteSettingViewport = entry.viewport;
    editingSiteSettingOwn = entry.own;
    setShowingEditSiteSettingView(true);
}

void SettingsViewState::setShowingEditSiteSettingView(bool showing) {
    if (showing == showingEdit_) return;
    showingEdit_ = showing;
    if (showing || !editingSiteSettingShouldSave) return;
    editingSiteSettingOriginalDomain.clear();
    editingSiteSettingDomain.clear();
    editingSiteSettingUserAgent.clear();
    editingSiteSettingViewport.reset();
    editingSiteSettingOwn = false;
    editingSiteSettingShouldSave = false;
}

SiteSetting SettingsViewState::editingSiteSetting() const {
    return {editingSiteSettingDomain, editingSiteSettingUserAgent, editingSiteSettingViewport, editingSiteSettingOwn};
}

} // namespace vesmara
