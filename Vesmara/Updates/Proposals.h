#pragma once

// The rules that turn fetched versions into proposed user agents: which
// built-in presets each source row touches, how a user agent is rewritten,
// and how duplicate proposals are resolved. Pure functions, no I/O.

#include "Model/JsonCoding.h"
#include "Model/Preset.h"
#include "Updates/VersionSources.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmara::updates {

// One proposed rewrite of a built-in preset's user agent. Identified by
// presetName, which is also its key in the cache of accepted updates.
struct PendingPresetUpdate {
    std::string presetName;      // as written in the data file
    std::string imageName;       // from the data file
    std::string currentVersion;  // major version found after the prefix, or "?"
    std::string updatedVersion;  // major version the update brings
    std::string updatedUserAgent;

    bool operator==(const PendingPresetUpdate&) const = default;
};

// Preset name (as in the data file) to accepted user agent.
using CachedUserAgents = json::StringMap;

// The text of a version before its first "." (all of it without a ".").
std::string majorVersion(std::string_view version);

// Rewrites every match of `pattern` in the preset's current user agent (the
// cached one when the cache has its name, else its own) to prefix + version.
// Nothing when that changes nothing; versions are never compared as numbers,
// so a lower version is proposed like any other difference.
std::optional<PendingPresetUpdate> proposeUpdate(const Preset& preset, const CachedUserAgents& cache,
                                                 std::string_view pattern, std::string_view prefix,
                                                 std::string_view version, std::string_view updatedVersion);

// Proposals of each source, in table order and, within a row, in file order.
std::vector<PendingPresetUpdate> appStoreProposals(const std::vector<Preset>& presets, const CachedUserAgents& cache,
                                                   const std::map<std::string, std::string>& versionsByAppStoreId);
std::vector<PendingPresetUpdate> chromeProposals(const std::vector<Preset>& presets, const CachedUserAgents& cache,
                                                 const ChromeVersions& versions);
std::vector<PendingPresetUpdate> edgeProposals(const std::vector<Preset>& presets, const CachedUserAgents& cache,
                                               const EdgeVersions& versions);

// Names of the presets the Edge release notes have a say on in this check: a
// row's version is there and the preset's current user agent carries the
// row's token, whether or not a rewrite results. The App Store reports the
// iOS Edge version in another form than the release notes, so for these
// presets the release notes decide, also when they find nothing to change.
std::vector<std::string> edgeDecidedPresetNames(const std::vector<Preset>& presets, const CachedUserAgents& cache,
                                                const EdgeVersions& versions);

// One entry per preset name: the last proposal for a name wins, and the
// winners keep their relative order.
std::vector<PendingPresetUpdate> deduplicated(std::vector<PendingPresetUpdate> proposals);

} // namespace vesmara::updates
