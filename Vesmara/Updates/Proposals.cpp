#include "Proposals.h"

#include "Updates/VersionCheck.h"

#include <re2/re2.h>

#include <algorithm>
#include <unordered_set>

namespace vesmara::updates {
namespace {

re2::StringPiece piece(std::string_view text) { return re2::StringPiece(text.data(), text.size()); }

RE2::Options quietOptions() {
    RE2::Options options;
    options.set_log_errors(false);
    return options;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The digits right after the first occurrence of the prefix, or "?".
std::string currentMajorVersion(const std::string& userAgent, std::string_view prefix) {
    const RE2 pattern(RE2::QuoteMeta(piece(prefix)) + R"((\d+))", quietOptions());
    std::string digits;
    if (pattern.ok() && RE2::PartialMatch(userAgent, pattern, &digits)) return digits;
    return "?";
}

const std::string& currentUserAgent(const Preset& preset, const CachedUserAgents& cache) {
    auto cached = cache.find(preset.name);
    return cached != cache.end() ? cached->second : preset.userAgent;
}

// The version the first match of the row's pattern carries, when it passes
// the check.
std::optional<std::string> checkedVersionIn(const std::string& userAgent, const RE2& pattern,
                                            std::string_view prefix, std::size_t buildDigits) {
    re2::StringPiece match;
    if (!pattern.ok() || !pattern.Match(userAgent, 0, userAgent.size(), RE2::UNANCHORED, &match, 1))
        return std::nullopt;
    std::string_view text(match.data(), match.size());
    if (!text.starts_with(prefix)) return std::nullopt;
    text.remove_prefix(prefix.size());
    if (versionFormFault(text, buildDigits)) return std::nullopt;
    return std::string(text);
}

// What a new version is measured against: the version of the preset's
// current user agent, or, when that one fails the check (an update
// accepted before versions were checked), the data file's.
std::optional<std::string> referenceVersion(const Preset& preset, const CachedUserAgents& cache, const RE2& pattern,
                                            std::string_view prefix, std::size_t buildDigits) {
    if (auto current = checkedVersionIn(currentUserAgent(preset, cache), pattern, prefix, buildDigits)) return current;
    return checkedVersionIn(preset.userAgent, pattern, prefix, buildDigits);
}

} // namespace

bool isReducedVersion(std::string_view version) {
    // "144.0.0.0": a major, then three zeros.
    const std::size_t dot = version.find('.');
    return dot != std::string_view::npos && dot > 0 && version.substr(dot) == ".0.0.0";
}

std::string rewrittenTokens(std::string_view userAgent, const RE2& pattern, std::string_view prefix,
                            std::string_view version) {
    std::string rewritten;
    re2::StringPiece rest = piece(userAgent);
    re2::StringPiece match;
    const std::string reduced = majorVersion(version) + ".0.0.0";
    while (pattern.ok() && !rest.empty() && pattern.Match(rest, 0, rest.size(), RE2::UNANCHORED, &match, 1)) {
        if (match.empty()) break;
        rewritten.append(rest.data(), static_cast<std::size_t>(match.data() - rest.data()));
        std::string_view token(match.data(), match.size());
        if (token.starts_with(prefix)) {
            // Each token keeps its form: a reduced one gets the new major
            // alone, any other the whole version.
            const std::string_view carried = token.substr(prefix.size());
            rewritten.append(prefix).append(isReducedVersion(carried) ? std::string_view(reduced) : version);
        } else {
            rewritten.append(token);
        }
        rest.remove_prefix(static_cast<std::size_t>(match.data() + match.size() - rest.data()));
    }
    rewritten.append(rest.data(), rest.size());
    return rewritten;
}

namespace {

std::optional<PendingPresetUpdate> propose(const Preset& preset, const CachedUserAgents& cache, const RE2& pattern,
                                           std::string_view prefix, std::string_view version,
                                           std::string_view updatedVersion,
                                           std::size_t buildDigits = maxVersionDigits, bool chromeFollows = false) {
    if (!pattern.ok()) return std::nullopt;
    const std::string& current = currentUserAgent(preset, cache);

    std::string rewritten = rewrittenTokens(current, pattern, prefix, version);
    // Edge's Chromium major is always its own: its Chrome/ token moves with
    // it, to the major alone (the Chromium build is not Edge's).
    if (chromeFollows) {
        static const RE2 chrome(piece(chromeVersionPattern), quietOptions());
        rewritten = rewrittenTokens(rewritten, chrome, chromeVersionPrefix, majorVersion(version) + ".0.0.0");
    }
    if (rewritten == current) return std::nullopt;

    const auto reference = referenceVersion(preset, cache, pattern, prefix, buildDigits);
    const bool lower = reference && !versionFormFault(version, buildDigits) && compareVersions(version, *reference) < 0;
    return PendingPresetUpdate{
        preset.name,
        preset.imageName,
        currentMajorVersion(current, prefix),
        std::string(updatedVersion),
        std::move(rewritten),
        lower,
        std::string(version),
        current,
    };
}

// Why a version that passed its form is implausible for this preset.
std::optional<std::string> rangeFault(const Preset& preset, const CachedUserAgents& cache, const RE2& pattern,
                                      std::string_view prefix, std::string_view version, std::size_t buildDigits) {
    const auto reference = referenceVersion(preset, cache, pattern, prefix, buildDigits);
    if (!reference) return std::nullopt;  // nothing to measure against
    return majorRangeFault(versionNumbers(version).front(), versionNumbers(*reference).front());
}

RejectedVersion rejection(std::string source, std::string presetName, std::string_view version, std::string reason) {
    return RejectedVersion{std::move(source), std::move(presetName), shownVersion(version), std::move(reason)};
}

// One source version (already of passed form) for one preset: a proposal,
// a rejection, or nothing when the user agent would not change.
void consider(SourceProposals& out, const Preset& preset, const CachedUserAgents& cache, const RE2& pattern,
              std::string_view prefix, std::string_view version, std::string_view source,
              std::size_t buildDigits = maxVersionDigits, bool chromeFollows = false) {
    auto proposal = propose(preset, cache, pattern, prefix, version, majorVersion(version), buildDigits, chromeFollows);
    if (!proposal) return;
    if (auto fault = rangeFault(preset, cache, pattern, prefix, version, buildDigits)) {
        out.rejected.push_back(rejection(std::string(source), preset.name, version, std::move(*fault)));
        return;
    }
    out.updates.push_back(std::move(*proposal));
}

// False (and the rejection noted) when the version fails its form.
bool formPasses(SourceProposals& out, std::string_view version, std::string source,
                std::size_t buildDigits = maxVersionDigits) {
    auto fault = versionFormFault(version, buildDigits);
    if (!fault) return true;
    out.rejected.push_back(rejection(std::move(source), {}, version, std::move(*fault)));
    return false;
}

} // namespace

std::string appStoreSourceName(const iOSAppMapping& mapping) {
    return std::string(appStoreSourcePrefix).append(mapping.presetNamePrefix);
}

std::string majorVersion(std::string_view version) { return std::string(version.substr(0, version.find('.'))); }

std::optional<PendingPresetUpdate> proposeUpdate(const Preset& preset, const CachedUserAgents& cache,
                                                 std::string_view pattern, std::string_view prefix,
                                                 std::string_view version, std::string_view updatedVersion) {
    const RE2 compiled(piece(pattern), quietOptions());
    return propose(preset, cache, compiled, prefix, version, updatedVersion);
}

SourceProposals appStoreProposals(const std::vector<Preset>& presets, const CachedUserAgents& cache,
                                  const std::map<std::string, std::string>& versionsByAppStoreId) {
    SourceProposals proposals;
    for (const auto& mapping : iOSAppMappings) {
        auto found = versionsByAppStoreId.find(std::string(mapping.appStoreId));
        if (found == versionsByAppStoreId.end()) continue;
        const std::string& version = found->second;
        const std::string source = appStoreSourceName(mapping);
        if (!formPasses(proposals, version, source, mapping.buildDigits)) continue;
        const RE2 pattern(piece(mapping.versionPattern), quietOptions());
        for (const auto& preset : presets) {
            if (!startsWith(preset.name, mapping.presetNamePrefix) || !contains(preset.name, "(iOS)")) continue;
            consider(proposals, preset, cache, pattern, mapping.versionPrefix, version, source, mapping.buildDigits);
        }
    }
    return proposals;
}

SourceProposals chromeProposals(const std::vector<Preset>& presets, const CachedUserAgents& cache,
                                const ChromeVersions& versions) {
    SourceProposals proposals;
    const RE2 pattern(piece(chromeVersionPattern), quietOptions());
    for (const auto& platform : chromePlatforms) {
        auto found = versions.find(std::string(platform.key));
        if (found == versions.end()) continue;
        const ChromeVersionEntry& entry = found->second;
        const std::string source = std::string(chromeSourceName) + " (" + std::string(platform.key) + ")";
        if (!formPasses(proposals, entry.version, source)) continue;
        // The milestone is what the list shows, the version what the user
        // agent gets: they must be the same number.
        if (const auto major = versionNumbers(entry.version).front(); entry.milestone != major) {
            proposals.rejected.push_back(rejection(source, {}, entry.version,
                                                   "milestone " + std::to_string(entry.milestone) +
                                                       " is not the version's first number"));
            continue;
        }
        for (const auto& preset : presets) {
            if (!startsWith(preset.name, "Google Chrome") || !contains(preset.name, platform.nameToken)) continue;
            consider(proposals, preset, cache, pattern, chromeVersionPrefix, entry.version, source);
        }
    }
    return proposals;
}

namespace {

// The Edge versions whose form passes; the others are noted as rejected
// (once each: the mobile page's two rows often carry the same version).
EdgeVersions checkedEdgeVersions(const EdgeVersions& versions, SourceProposals* out) {
    EdgeVersions checked;
    auto check = [&](const std::optional<std::string>& version, std::string_view source) -> std::optional<std::string> {
        if (!version) return std::nullopt;
        if (auto fault = versionFormFault(*version)) {
            if (out) out->rejected.push_back(rejection(std::string(source), {}, *version, std::move(*fault)));
            return std::nullopt;
        }
        return version;
    };
    checked.desktop = check(versions.desktop, edgeDesktopSourceName);
    checked.android = check(versions.android, edgeMobileSourceName);
    checked.iOS = versions.iOS == versions.android ? checked.android : check(versions.iOS, edgeMobileSourceName);
    return checked;
}

std::string_view edgeSourceName(const EdgeChannel& channel) {
    return channel.versionFrom == EdgeChannel::Feed::desktop ? edgeDesktopSourceName : edgeMobileSourceName;
}

// Calls visit(channel, pattern, version, preset) for every Edge row whose
// version is there and every preset of the file that row covers, in table
// order and then file order.
template <typename Visit>
void forEachEdgeRowAndPreset(const std::vector<Preset>& presets, const EdgeVersions& versions, Visit&& visit) {
    for (const auto& channel : edgeChannels) {
        const auto& version = versions.forFeed(channel.versionFrom);
        if (!version) continue;
        const RE2 pattern(piece(channel.versionPattern), quietOptions());
        for (const auto& preset : presets) {
            if (!startsWith(preset.name, "Microsoft Edge") || contains(preset.name, "EdgeHTML") ||
                !contains(preset.name, channel.nameToken))
                continue;
            visit(channel, pattern, *version, preset);
        }
    }
}

} // namespace

SourceProposals edgeProposals(const std::vector<Preset>& presets, const CachedUserAgents& cache,
                              const EdgeVersions& versions) {
    SourceProposals proposals;
    const EdgeVersions checked = checkedEdgeVersions(versions, &proposals);
    forEachEdgeRowAndPreset(presets, checked, [&](const EdgeChannel& channel, const RE2& pattern,
                                                  const std::string& version, const Preset& preset) {
        consider(proposals, preset, cache, pattern, channel.versionPrefix, version, edgeSourceName(channel),
                 maxVersionDigits, channel.versionFrom != EdgeChannel::Feed::iOS);
    });
    return proposals;
}

std::vector<std::string> edgeDecidedPresetNames(const std::vector<Preset>& presets, const CachedUserAgents& cache,
                                                const EdgeVersions& versions) {
    std::vector<std::string> names;
    forEachEdgeRowAndPreset(presets, checkedEdgeVersions(versions, nullptr),
                            [&](const EdgeChannel& channel, const RE2& pattern, const std::string& version,
                                const Preset& preset) {
                                if (!RE2::PartialMatch(currentUserAgent(preset, cache), pattern)) return;
                                // A version refused for this preset has no say on it.
                                if (rangeFault(preset, cache, pattern, channel.versionPrefix, version,
                                               maxVersionDigits))
                                    return;
                                names.push_back(preset.name);
                            });
    return names;
}

std::vector<PendingPresetUpdate> deduplicated(std::vector<PendingPresetUpdate> proposals) {
    // Walk from the end so that the last proposal for a name is the one kept.
    std::vector<PendingPresetUpdate> kept;
    std::unordered_set<std::string> seen;
    for (auto it = proposals.rbegin(); it != proposals.rend(); ++it)
        if (seen.insert(it->presetName).second) kept.push_back(std::move(*it));
    std::reverse(kept.begin(), kept.end());
    return kept;
}

} // namespace vesmara::updates
