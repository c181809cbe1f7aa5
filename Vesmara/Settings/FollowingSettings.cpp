/*
 * Rewrites stored user agents that exactly equal a given old text, in the global setting and in
 * the site list, and can put them back. Preview, rewrite and undo share one planning step: it asks
 * a callback for the new text of each user agent, records what changes and edits a decoded copy of
 * the site list. The preview stops there. The other two pass the records and the edited list to a
 * writing step, which stores them and raises the update flag.
 */
#include "FollowingSettings.h"

#include "Model/StoreKeys.h"
#include "Model/UnreadableData.h"
#include "Settings/SiteList.h"

namespace vesmara::settings {
namespace {

// The first change with a matching `from` wins, and a setting is looked up once by its stored
// text, so changes do not chain: with A to B and B to C, a setting holding A ends at B. An empty
// user agent matches nothing, and a change to the same text is passed over.
const UserAgentChange* changeFrom(const std::vector<UserAgentChange>& changes, const std::string& userAgent) {
    if (userAgent.empty()) return nullptr;
    for (const auto& change : changes)
        if (change.from == userAgent && change.from != change.to) return &change;
    return nullptr;
}

// Gives nothing for an absent list as well as for one that does not read, so neither is encoded
// back over what is stored.
std::optional<std::vector<SiteSetting>> readableSites(const platform::KeyValueStore& store) {
    const auto stored = readStoredText(store, keys::siteSettings);
    if (stored.foreign || !stored.text) return std::nullopt;
    return decodeSiteList(*stored.text);
}

// The settings as they would be, and what changed, for a rewrite of each
// user agent by `next` (nothing: left as it is).
template <typename Next>
std::vector<FollowedSetting> plan(const platform::KeyValueStore& store, Next&& next,
                                  std::optional<std::vector<SiteSetting>>& sites) {
    std::vector<FollowedSetting> followed;
    const std::string global = store.string(keys::userAgent).value_or("");
    // The global user agent is asked about before the sites; a `next` that keeps state, as the
    // restoring one does, depends on being called once per setting.
    if (auto to = next(true, std::string(), global)) followed.push_back({true, {}, global, *to});
    sites = readableSites(store);
    if (sites)
        for (auto& site : *sites)
            if (auto to = next(false, site.domain, site.userAgent)) {
                // The record must be made before the assignment below, while the entry still holds
                // its old text.
                followed.push_back({false, site.domain, site.userAgent, *to});
                site.userAgent = *to;
            }
    return followed;
}

platform::StoreResult write(platform::KeyValueStore& store, const std::vector<FollowedSetting>& followed,
                            const std::optional<std::vector<SiteSetting>>& sites) {
    // Nothing to change means no write at all, so the flag is not raised either.
    if (followed.empty()) return {};
    bool anySite = false;
    for (const auto& setting : followed) {
        if (setting.global) {
            if (auto result = store.setString(setting.after, keys::userAgent); !result) return result;
        } else {
            anySite = true;
        }
    }
    // The list is stored whole and once, however many of its entries changed.
    if (anySite && sites)
        if (auto result = store.setString(encodeSiteList(*sites), keys::siteSettings); !result) return result;
    return store.setBool(true, keys::shouldExtensionUpdate);
}

} // namespace

std::vector<FollowedSetting> settingsThatWouldFollow(const platform::KeyValueStore& store,
                                                     const std::vector<UserAgentChange>& changes) {
    std::optional<std::vector<SiteSetting>> sites;
    return plan(
        store,
        [&](bool, const std::string&, const std::string& userAgent) -> std::optional<std::string> {
            if (const auto* change = changeFrom(changes, userAgent)) return change->to;
            return std::nullopt;
        },
        sites);
}

platform::StoreResult followUserAgentChanges(platform::KeyValueStore& store, const std::vector<UserAgentChange>& changes,
                                             std::vector<FollowedSetting>& followed) {
    std::optional<std::vector<SiteSetting>> sites;
    followed = plan(
        store,
        [&](bool, const std::string&, const std::string& userAgent) -> std::optional<std::string> {
            if (const auto* change = changeFrom(changes, userAgent)) return change->to;
            return std::nullopt;
        },
        sites);
    return write(store, followed, sites);
}

platform::StoreResult restoreFollowedSettings(platform::KeyValueStore& store,
                                              const std::vector<FollowedSetting>& followed) {
    // Each entry is matched by its domain and the text it was given, in
    // order, so two entries of one domain (an older list) go back one each.
    std::vector<bool> used(followed.size(), false);
    std::optional<std::vector<SiteSetting>> sites;
    auto restored = plan(
        store,
        [&](bool global, const std::string& domain, const std::string& userAgent) -> std::optional<std::string> {
            for (std::size_t i = 0; i < followed.size(); ++i) {
                const auto& setting = followed[i];
                if (used[i] || setting.global != global || setting.after != userAgent) continue;
                if (!global && setting.domain != domain) continue;
                // If two entries of one domain went from A to C and from B to C, both now hold C;
                // marking the first record as used gives the second entry B instead of A again.
                used[i] = true;
                return setting.before;
            }
            return std::nullopt;
        },
        sites);
    // In this plan `after` holds the restored text, so the same writing step serves both
    // directions.
    return write(store, restored, sites);
}

std::vector<std::string> followedDomains(const std::vector<FollowedSetting>& followed) {
    std::vector<std::string> names;
    // One name per record in the same order, so the result lines up with `followed` by index.
    for (const auto& setting : followed) names.push_back(setting.global ? std::string() : setting.domain);
    return names;
}

} // namespace vesmara::settings
