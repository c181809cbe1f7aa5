#pragma once

// Settings that follow a preset: when a preset's user agent changes (an
// accepted version update, or an edit the user agreed to carry over), every
// setting whose user agent is exactly the preset's old one (the global user
// agent and each site entry) takes the new one. A user agent typed or
// edited by hand differs from the preset's and is never touched. The same
// rule for the app, the command line and automatic updates.
//
// The functions work on a store handed to them inside a transaction (or, for
// the preview, on any store): the caller writes the preset's side in the same
// transaction, so both land together.

#include "Platform/KeyValueStore.h"

#include <string>
#include <vector>

namespace vesmara::settings {

// One preset's user agent, before and after (as the settings hold it:
// placeholders filled).
struct UserAgentChange {
    std::string from;
    std::string to;
};

// One setting that followed (or would follow) a change.
struct FollowedSetting {
    bool global = false;  // the global user agent; otherwise the site entry below
    std::string domain;   // as stored
    std::string before;
    std::string after;

    bool operator==(const FollowedSetting&) const = default;
};

// What a store's settings would do under the changes: the global user agent
// first, then the site entries in list order. A site list that does not
// read follows nothing.
std::vector<FollowedSetting> settingsThatWouldFollow(const platform::KeyValueStore& store,
                                                     const std::vector<UserAgentChange>& changes);

// Rewrites them, and raises "ShouldExtensionUpdate" once when any changed.
// `followed` gets what changed. Call inside a transaction.
platform::StoreResult followUserAgentChanges(platform::KeyValueStore& store, const std::vector<UserAgentChange>& changes,
                                             std::vector<FollowedSetting>& followed);

// Puts followed settings back: each one that still holds its `after` gets
// its `before` again (one changed since, by hand or elsewhere, is left);
// raises the flag once when any changed. Call inside a transaction.
platform::StoreResult restoreFollowedSettings(platform::KeyValueStore& store,
                                              const std::vector<FollowedSetting>& followed);

// How a setting is named to the user: "All sites" text is the caller's
// (string tables); this gives the domain, or empty for the global one.
std::vector<std::string> followedDomains(const std::vector<FollowedSetting>& followed);

} // namespace vesmara::settings
