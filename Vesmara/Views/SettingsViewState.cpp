#include "SettingsViewState.h"

#include "Model/StoreKeys.h"

namespace vesmara {

void SiteSettingDraft::setShowing(bool showing) {
    if (showing == showing_) return;
    showing_ = showing;
    if (showing || !shouldSave) return;
    entry = {};
    originalDomain.clear();
    shouldSave = false;
}

void SiteSettingDraft::edit(const SiteSetting& stored) {
    entry = stored;
    originalDomain = stored.domain;
    setShowing(true);
}

SiteOrder SettingsViewState::siteOrder() const {
    return store_.string(keys::settingsSiteOrder).value_or("") == "domain" ? SiteOrder::domain : SiteOrder::added;
}

platform::StoreResult SettingsViewState::setSiteOrder(SiteOrder order) {
    return store_.setString(order == SiteOrder::domain ? "domain" : "added", keys::settingsSiteOrder);
}

} // namespace vesmara
