#include "Proposals.h"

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

std::optional<PendingPresetUpdate> propose(const Preset& preset, const CachedUserAgents& cache, const RE2& pattern,
                                           std::string_view prefix, std::string_view version,
                                           std::string_view updatedVersion) {
    if (!pattern.ok()) return std::nullopt;
    auto cached = cache.find(preset.name);
    const std::string& current = cached != cache.end() ? cached->second : preset.userAgent;

    // The replacement is literal text: escape the rewrite syntax's only
    // special character.
    const std::string replacement = std::string(prefix).append(version);
    std::string rewrite;
    for (char c : replacement) {
        if (c == '\\') rewrite.push_back('\\');
        rewrite.push_back(c);
    }
    std::string rewritten = current;
    RE2::GlobalReplace(&rewritten, pattern, rewrite);
    if (rewritten == current) return std::nullopt;

    return PendingPresetUpdate{
        preset.name,
        preset.imageName,
        currentMajorVersion(current, prefix),
        std::string(updatedVersion),
        std::move(rewritten),
    };
}

void append(std::vector<PendingPresetUpdate>& out, std::optional<PendingPresetUpdate> proposal) {
    if (proposal) out.push_back(std::move(*proposal));
}

} // namespace

std::string majorVersion(std::string_view version) { return std::string(version.substr(0, version.find('.'))); }

std::optional<PendingPresetUpdate> proposeUpdate(const Preset& preset, const CachedUserAgents& cache,
                                                 std::string_view pattern, std::string_view prefix,
                                                 std::string_view version, std::string_view updatedVersion) {
    const RE2 compiled(piece(pattern), quietOptions());
    return propose(preset, cache, compiled, prefix, version, updatedVersion);
}

std::vector<PendingPresetUpdate> appStoreProposals(const std::vector<Preset>& presets, const CachedUserAgents& cache,
                                                   const std::map<std::string, std::string>& versionsByAppStoreId) {
    std::vector<PendingPresetUpdate> proposals;
    for (const auto& mapping : iOSAppMappings) {
        auto found = versionsByAppStoreId.find(std::string(mapping.appStoreId));
        if (found == versionsByAppStoreId.end()) continue;
        const std::string& version = found->second;
        const RE2 pattern(piece(mapping.versionPattern), quietOptions());
        for (const auto& preset : presets) {
            if (!startsWith(preset.name, mapping.presetNamePrefix) || !contains(preset.name, "(iOS)")) continue;
            append(proposals, propose(preset, cache, pattern, mapping.versionPrefix, version, majorVersion(version)));
        }
    }
    return proposals;
}

std::vector<PendingPresetUpdate> chromeProposals(const std::vector<Preset>& presets, const CachedUserAgents& cache,
                                                 const ChromeVersions& versions) {
    std::vector<PendingPresetUpdate> proposals;
    const RE2 pattern(piece(chromeVersionPattern), quietOptions());
    for (const auto& platform : chromePlatforms) {
        auto found = versions.find(std::string(platform.key));
        if (found == versions.end()) continue;
        const ChromeVersionEntry& entry = found->second;
        const std::string updatedVersion = std::to_string(entry.milestone);
        for (const auto& preset : presets) {
            if (!startsWith(preset.name, "Google Chrome") || !contains(preset.name, platform.nameToken)) continue;
            append(proposals, propose(preset, cache, pattern, chromeVersionPrefix, entry.version, updatedVersion));
        }
    }
    return proposals;
}

namespace {

// Calls visit(channel, pattern, version, preset) for every Edge row whose
// version is there and every preset of the file that row covers, in table
// order and then file order.
template <typename Visit>
void forEachEdgeRowAndPreset(const std::vector<Preset>& presets, const EdgeVersions& versions, Visit&& visit) {
    for (const auto& channel : edgeChannels) {
        const auto& version = channel.versionFrom == EdgeChannel::Feed::desktop ? versions.desktop : versions.mobile;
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

std::vector<PendingPresetUpdate> edgeProposals(const std::vector<Preset>& presets, const CachedUserAgents& cache,
                                               const EdgeVersions& versions) {
    std::vector<PendingPresetUpdate> proposals;
    forEachEdgeRowAndPreset(presets, versions, [&](const EdgeChannel& channel, const RE2& pattern,
                                                   const std::string& version, const Preset& preset) {
        append(proposals, propose(preset, cache, pattern, channel.versionPrefix, version, majorVersion(version)));
    });
    return proposals;
}

std::vector<std::string> edgeDecidedPresetNames(const std::vector<Preset>& presets, const CachedUserAgents& cache,
                                                const EdgeVersions& versions) {
    std::vector<std::string> names;
    forEachEdgeRowAndPreset(presets, versions,
                            [&](const EdgeChannel&, const RE2& pattern, const std::string&, const Preset& preset) {
                                auto cached = cache.find(preset.name);
                                const std::string& current =
                                    cached != cache.end() ? cached->second : preset.userAgent;
                                if (RE2::PartialMatch(current, pattern)) names.push_back(preset.name);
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
