#pragma once

// What the Settings tab's root screen holds besides the stored settings.
//
// SiteSettingDraft is one site-setting sheet's pending entry, a value its
// sheet's fields own. Storing is the settings service's
// (Settings/SettingsService.h): an editor hands the pending entry to the
// service when the user confirms, and only a stored entry sets the save
// flag. When the sheet then closes with its save flag set, the pending
// values are cleared; a sheet closed any other way keeps them.
//
// SettingsViewState is what the screen remembers between runs in the app's
// own store: how the per-site list is ordered.

#include "Model/SiteSetting.h"
#include "Platform/KeyValueStore.h"

#include <string>

namespace vesmara {

class SiteSettingDraft {
public:
    // The values as the editor shows them. "The browser's own" (entry.own)
    // keeps the user agent and viewport while it is on, but they are not
    // stored.
    SiteSetting entry;
    // For an edit: the domain of the entry it edits (the domain itself may
    // be changed in the sheet). Empty for a new entry.
    std::string originalDomain;
    bool shouldSave = false;

    bool isShowing() const { return showing_; }
    // Opening does nothing else; closing after a save clears the values,
    // the original domain and the save flag.
    void setShowing(bool showing);
    // Copies the entry in (as the one being edited) and opens the sheet.
    void edit(const SiteSetting& stored);

private:
    bool showing_ = false;
};

// How the per-site list is shown: in the order the entries were added (the
// stored order), or by domain.
enum class SiteOrder { added, domain };

class SettingsViewState {
public:
    // The store must outlive this object.
    explicit SettingsViewState(platform::KeyValueStore& appStore) : store_(appStore) {}

    // "added" when nothing (or something unknown) is stored.
    SiteOrder siteOrder() const;
    // The order is the app's own bookkeeping: a store that refuses it costs
    // the choice at the next start, so the screen goes on without telling.
    [[nodiscard]] platform::StoreResult setSiteOrder(SiteOrder order);

private:
    platform::KeyValueStore& store_;
};

} // namespace vesmara
