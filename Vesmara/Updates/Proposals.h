#pragma once

// The rules that turn fetched versions into proposed user agents: which
// built-in presets each source row touches, how a user agent is rewritten,
// and how duplicate proposals are resolved. Pure functions, no I/O.

#include "Model/JsonCoding.h"
#include "Model/Preset.h"
#include "Updates/VersionSources.h"

#include <map>

namespace re2 {
class RE2;
}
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
    // The update lowers the preset's version: it is shown as a downgrade and
    // only applied when the user picks it on its own (never by Update All).
    bool isDowngrade = false;
    // The whole version the source reported ("150.0.7820.55"); a reduced
    // token of the user agent carries only its major (see rewrittenTokens).
    std::string fullVersion = {};
    // The user agent before the update (the cached one, or the preset's).
    std::string currentUserAgent = {};

    bool operator==(const PendingPresetUpdate&) const = default;
};

// A version a source sent that failed the check (VersionCheck.h) and is
// used for nothing.
struct RejectedVersion {
    std::string source;      // e.g. "Chrome versions file (mac)", "App Store lookup of Google App"
    std::string presetName;  // the preset it was refused for; empty: refused for every preset
    std::string version;     // as the source sent it, made fit to show (shownVersion)
    std::string reason;

    bool operator==(const RejectedVersion&) const = default;
};

// What one source procedure found: its proposals, and the versions it
// refused.
struct SourceProposals {
    std::vector<PendingPresetUpdate> updates;
    std::vector<RejectedVersion> rejected;
};

// How the sources are named in failures and rejections.
inline constexpr std::string_view appStoreSourcePrefix = "App Store lookup of ";
inline constexpr std::string_view chromeSourceName = "Chrome versions file";
inline constexpr std::string_view edgeDesktopSourceName = "Edge desktop release notes";
inline constexpr std::string_view edgeMobileSourceName = "Edge mobile release notes";
std::string appStoreSourceName(const iOSAppMapping& mapping);

// Preset name (as in the data file) to accepted user agent.
using CachedUserAgents = json::StringMap;

// The text of a version before its first "." (all of it without a ".").
std::string majorVersion(std::string_view version);

// "144.0.0.0": the reduced form a desktop or Android Chromium browser sends.
bool isReducedVersion(std::string_view version);

// Every match of `pattern` (prefix + digits and dots) in the user agent
// written with `version`, each in the form it had: a reduced token
// ("Chrome/144.0.0.0") gets the major alone ("Chrome/150.0.0.0"), any other
// ("CriOS/145.0.7632.41", "GSA/345.0.689565472") the whole version.
std::string rewrittenTokens(std::string_view userAgent, const re2::RE2& pattern, std::string_view prefix,
                            std::string_view version);

// Rewrites every match of `pattern` in the preset's current user agent (the
// cached one when the cache has its name, else its own) to prefix + version.
// Nothing when that changes nothing. A version lower than the one the user
// agent carries is proposed too, marked as a downgrade. No check of the
// version here: the source procedures below make it.
std::optional<PendingPresetUpdate> proposeUpdate(const Preset& preset, const CachedUserAgents& cache,
                                                 std::string_view pattern, std::string_view prefix,
                                                 std::string_view version, std::string_view updatedVersion);

// Proposals of each source, in table order and, within a row, in file order.
// Every version is checked first (versionFormFault; for Chrome also that the
// milestone is the version's first number), and for each preset its major
// must lie within the plausible range around the preset's current one
// (majorRangeFault; the current user agent's version, or the data file's
// when the current one fails the check itself, or no range when neither has
// a readable version). What fails is rejected, once per source version, or
// per preset for the range.
SourceProposals appStoreProposals(const std::vector<Preset>& presets, const CachedUserAgents& cache,
                                  const std::map<std::string, std::string>& versionsByAppStoreId);
SourceProposals chromeProposals(const std::vector<Preset>& presets, const CachedUserAgents& cache,
                                const ChromeVersions& versions);
SourceProposals edgeProposals(const std::vector<Preset>& presets, const CachedUserAgents& cache,
                              const EdgeVersions& versions);

// Names of the presets the Edge release notes have a say on in this check: a
// row's version is there and passes the check for the preset, and the
// preset's current user agent carries the row's token, whether or not a
// rewrite results. The App Store reports the iOS Edge version in another
// form than the release notes, so for these presets the release notes
// decide, also when they find nothing to change.
std::vector<std::string> edgeDecidedPresetNames(const std::vector<Preset>& presets, const CachedUserAgents& cache,
                                                const EdgeVersions& versions);

// One entry per preset name: the last proposal for a name wins, and the
// winners keep their relative order.
std::vector<PendingPresetUpdate> deduplicated(std::vector<PendingPresetUpdate> proposals);

} // namespace vesmara::updates
