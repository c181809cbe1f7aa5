#include "UserAgentBinding.h"

#include "Model/UserAgentText.h"

namespace vesmara {

SiteSettingFields::SiteSettingFields(Fields fields, QObject* parent) : UserAgentBinding(parent), fields_(fields) {}

void SiteSettingFields::setDomain(const std::string& typed) {
    const std::string domain = withoutControlCharacters(typed);
    if (domain == *fields_.domain) {
        if (domain != typed) emit domainChanged();  // the field shows the cleaned text
        return;
    }
    *fields_.domain = domain;
    emit domainChanged();
    updateEdited();
}

void SiteSettingFields::setShouldSave(bool shouldSave) {
    if (shouldSave == *fields_.shouldSave) return;
    *fields_.shouldSave = shouldSave;
    emit shouldSaveChanged();
}

void SiteSettingFields::setOwn(bool own) {
    if (own == *fields_.own) return;
    *fields_.own = own;
    emit ownChanged();
    updateEdited();
}

void SiteSettingFields::setUserAgent(const std::string& typed) {
    // One line: a typed or pasted line break (or other control character)
    // is dropped as it comes in.
    const std::string userAgent = withoutControlCharacters(typed);
    if (userAgent == *fields_.userAgent) {
        if (userAgent != typed) emit userAgentChanged();  // the field shows the cleaned text
        return;
    }
    *fields_.userAgent = userAgent;
    emit userAgentChanged();
    updateEdited();
}

void SiteSettingFields::setViewport(std::optional<Viewport> viewport) {
    if (viewport == *fields_.viewport) return;
    *fields_.viewport = viewport;
    emit viewportChanged();
    updateEdited();
}

bool SiteSettingFields::save() {
    if (!commit().ok()) return false;
    setShouldSave(true);
    return true;
}

void SiteSettingFields::fieldsReplaced() {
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

void SiteSettingFields::markUnedited() { markUnedited(domain(), userAgent(), viewport(), own()); }

void SiteSettingFields::markUnedited(const std::string& domain, const std::string& userAgent,
                                     std::optional<Viewport> viewport, bool own) {
    baselineDomain_ = domain;
    baselineUserAgent_ = userAgent;
    baselineViewport_ = viewport;
    baselineOwn_ = own;
    updateEdited();
}

void SiteSettingFields::updateEdited() {
    const bool edited = *fields_.domain != baselineDomain_ || *fields_.userAgent != baselineUserAgent_ ||
                        *fields_.viewport != baselineViewport_ || *fields_.own != baselineOwn_;
    if (edited == isEdited_) return;
    isEdited_ = edited;
    emit isEditedChanged();
}

} // namespace vesmara
