#pragma once

// What the Settings tab does, without any UI: the global user agent and
// viewport, the per-site list, and the commits of the site-setting editor
// sheets. The Qt screen binds to this, and vesmara-cli uses the same rules.
//
// The three settings live only in the shared store: the per-site list is
// decoded from it every time it is read and written back whole on every
// change, and every change the extension applies raises
// "ShouldExtensionUpdate" and synchronizes the store.

#include "Model/SiteSetting.h"
#include "Platform/KeyValueStore.h"

#include <optional>
#include <string>
#include <vector>

namespace vesmara {

class SettingsViewState {
public:
    explicit SettingsViewState(platform::KeyValueStore& sharedDefaults);

    // Persisted settings ("UserAgent", "GlobalViewport", "SiteSettings"),
    // empty text when absent.
    std::string globalUserAgent() const;
    std::string globalViewportString() const;
    std::string perSiteUserAgentData() const;

    // Stores the global user agent; a changed value raises the update flag.
    void setGlobalUserAgent(const std::string& userAgent);

    // The global viewport: absent for the empty text or any text that is not
    // a raw value. Writing stores the raw text (empty for absent and none)
    // and raises the update flag.
    std::optional<Viewport> globalViewport() const;
    void setGlobalViewport(std::optional<Viewport> viewport);

    // The per-site list; empty when the stored text does not read.
    std::vector<SiteSetting> siteSettings() const;
    // Writes the whole list, then raises the update flag.
    void saveSiteSettings(const std::vector<SiteSetting>& settings);
    void flagExtensionUpdate();
    // Removes every entry with this domain (whole-text, case-sensitive) and
    // saves, also when nothing matched.
    void deleteSiteSetting(const std::string& domain);
    bool domainExists(const std::string& domain) const;

    // The new-entry sheet: pending values that survive a cancelled sheet.
    std::string newSiteSettingDomain;
    std::string newSiteSettingUserAgent;
    std::optional<Viewport> newSiteSettingViewport;
    bool newSiteSettingShouldSave = false;
    bool isShowingNewSiteSettingView() const { return showingNew_; }
    // Opening does nothing else; closing commits when the editor set the
    // save flag (the entry is appended, then the pending values reset).
    void setShowingNewSiteSettingView(bool showing);

    // The edit sheet.
    std::string editingSiteSettingDomain;
    std::string editingSiteSettingUserAgent;
    std::optional<Viewport> editingSiteSettingViewport;
    bool editingSiteSettingShouldSave = false;
    bool isShowingEditSiteSettingView() const { return showingEdit_; }
    // Copies the entry into the edit fields and opens the edit sheet.
    void editSiteSetting(const SiteSetting& entry);
    // Closing commits when the editor set the save flag: the first entry with
    // the edited domain is replaced in place (nothing happens when the
    // domain is no longer stored).
    void setShowingEditSiteSettingView(bool showing);

private:
    platform::KeyValueStore& defaults_;
    bool showingNew_ = false;
    bool showingEdit_ = false;
};

} // namespace vesmara
