#include "SiteSettingFields.h"

#include "Model/UserAgentText.h"

namespace vesmara {

void SiteSettingFields::setDomain(const std::string& typed) {
    const std::string domain = withoutControlCharacters(typed);
    if (domain == draft_.entry.domain) {
        if (domain != typed) emit domainChanged();  // the field shows the cleaned text
        return;
    }
    draft_.entry.domain = domain;
    emit domainChanged();
    updateEdited();
}

void SiteSettingFields::setShouldSave(bool shouldSave) {
    if (shouldSave == draft_.shouldSave) return;
    draft_.shouldSave = shouldSave;
    emit shouldSaveChanged();
}

void SiteSettingFields::setOwn(bool own) {
    if (own == draft_.entry.own) return;
    draft_.entry.own = own;
    emit ownChanged();
    updateEdited();
}

void SiteSettingFields::setUserAgent(const std::string& typed) {
    // One line: a typed or pasted line break (or other control character)
    // is dropped as it comes in.
    const std::string userAgent = withoutControlCharacters(typed);
    if (userAgent == draft_.entry.userAgent) {
        if (userAgent != typed) emit userAgentChanged();  // the field shows the cleaned text
        return;
    }
    draft_.entry.userAgent = userAgent;
    emit userAgentChanged();
    updateEdited();
}

void SiteSettingFields::setViewport(std::optional<Viewport> viewport) {
    if (viewport == draft_.entry.viewport) return;
    draft_.entry.viewport = viewport;
    emit viewportChanged();
    updateEdited();
}

void SiteSettingFields::setShowing(bool showing) {
    if (showing == draft_.isShowing()) return;
    const bool clears = !showing && draft_.shouldSave;
    draft_.setShowing(showing);
    if (!clears) return;
    baseline_ = {};
    announceAll();
}

void SiteSettingFields::edit(const SiteSetting& stored) {
    draft_.edit(stored);
    baseline_ = stored;
    announceAll();
}

bool SiteSettingFields::save() {
    if (!commit().ok()) return false;
    setShouldSave(true);
    return true;
}

void SiteSettingFields::announceAll() {
    emit domainChanged();
    emit userAgentChanged();
    emit viewportChanged();
    emit ownChanged();
    emit shouldSaveChanged();
    updateEdited();
}

void SiteSettingFields::clear() {
    setDomain({});
    setUserAgent({});
    setViewport(std::nullopt);
    setOwn(false);
}

void SiteSettingFields::markUnedited() {
    baseline_ = draft_.entry;
    updateEdited();
}

void SiteSettingFields::updateEdited() {
    const SiteSetting& now = draft_.entry;
    const bool edited = now.domain != baseline_.domain || now.userAgent != baseline_.userAgent ||
                        now.viewport != baseline_.viewport || now.own != baseline_.own;
    if (edited == isEdited_) return;
    isEdited_ = edited;
    emit isEditedChanged();
}

} // namespace vesmara
