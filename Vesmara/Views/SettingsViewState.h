#pragma once

// What the Settings tab's root screen holds besides the stored settings:
// the two site-setting sheets, each with its flag and its pending values.
// Storing is the settings service's (Settings/SettingsService.h): an editor
// hands the pending entry to the service when the user confirms, and only
// a stored entry sets the save flag. When a sheet then closes with its save
// flag set, its pending values are cleared; a sheet closed any other way
// keeps them.

#include "Model/SiteSetting.h"

#include <optional>
#include <string>

namespace vesmara {

class SettingsViewState {
public:
    // The new-entry sheet: pending values that survive a cancelled sheet.
    std::string newSiteSettingDomain;
    std::string newSiteSettingUserAgent;
    std::optional<Viewport> newSiteSettingViewport;
    // "The browser's own": the user agent and viewport are kept while it is
    // on but not stored.
    bool newSiteSettingOwn = false;
    bool newSiteSettingShouldSave = false;
    bool isShowingNewSiteSettingView() const { return showingNew_; }
    // Opening does nothing else; closing after a save clears the pending
    // values and the save flag.
    void setShowingNewSiteSettingView(bool showing);
    // The pending entry as the editor shows it.
    SiteSetting newSiteSetting() const;

    // The edit sheet. The domain may be changed there; the entry it edits
    // is the one whose domain was editingSiteSettingOriginalDomain.
    std::string editingSiteSettingOriginalDomain;
    std::string editingSiteSettingDomain;
    std::string editingSiteSettingUserAgent;
    std::optional<Viewport> editingSiteSettingViewport;
    bool editingSiteSettingOwn = false;
    bool editingSiteSettingShouldSave = false;
    bool isShowingEditSiteSettingView() const { return showingEdit_; }
    // Copies the entry into the edit fields and opens the edit sheet.
    void editSiteSetting(const SiteSetting& entry);
    // Closing after a save clears the edit fields and the save flag.
    void setShowingEditSiteSettingView(bool showing);
    SiteSetting editingSiteSetting() const;

private:
    bool showingNew_ = false;
    bool showingEdit_ = false;
};

} // namespace vesmara
