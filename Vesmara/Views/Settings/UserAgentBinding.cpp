#include "UserAgentBinding.h"

#include "Model/UserAgentText.h"

namespace vesmara {

SiteSettingFields::SiteSettingFields(Fields fields, QObject* parent) : UserAgentBinding(parent), fields_(fields) {}

void SiteSettingFields::setDomain(const std::string& domain) {
    if (domain == *fields_.domain) return;
    *fields_.domain = domain;
    emit domainChanged();
}

void SiteSettingFields::setShouldSave(bool shouldSave) {
    if (shouldSave == *fields_.shouldSave) return;
    *fields_.shouldSave = shouldSave;
    emit shouldSaveChanged();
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
}

void SiteSettingFields::setViewport(std::optional<Viewport> viewport) {
    if (viewport == *fields_.viewport) return;
    *fields_.viewport = viewport;
    emit viewportChanged();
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
    emit shouldSaveChanged();
}

} // namespace vesmara
