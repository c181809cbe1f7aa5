#include "PresetStore.h"

#include "Model/JsonCoding.h"
#include "Model/SharedDefaults.h"
#include "Model/StoreKeys.h"
#include "Platform/Bundle.h"

#include <nlohmann/json.hpp>
#include <re2/re2.h>

#include <algorithm>

namespace vesmara {
namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// One rule of the version-name logic: which token a name's browser family
// reads its version from.
struct NameRule {
    bool (*applies)(std::string_view name);
    const RE2* pattern;
    std::string_view prefix;
};

const std::vector<NameRule>& nameRules() {
    static const RE2 crios(R"(CriOS/(\d+))"), edgios(R"(EdgiOS/(\d+))"), gsa(R"(GSA/(\d+))"),
        chrome(R"(Chrome/(\d+))"), edg(R"(Edg/(\d+))"), edga(R"(EdgA/(\d+))");
    static const auto isEdge = [](std::string_view n) { return contains(n, "Edge") && !contains(n, "EdgeHTML"); };
    static const std::vector<NameRule> rules{
        {[](std::string_view n) { return contains(n, "Chrome") && contains(n, "(iOS)"); }, &crios, "CriOS/"},
        {[](std::string_view n) { return isEdge(n) && contains(n, "(iOS)"); }, &edgios, "EdgiOS/"},
        {[](std::string_view n) { return contains(n, "Google App"); }, &gsa, "GSA/"},
        {[](std::string_view n) { return contains(n, "Chrome") && !contains(n, "Google App"); }, &chrome, "Chrome/"},
        {[](std::string_view n) { return isEdge(n); }, &edg, "Edg/"},
        {[](std::string_view n) { return isEdge(n); }, &edga, "EdgA/"},
    };
    return rules;
}

} // namespace

PresetStore::PresetStore(platform::KeyValueStore& defaults, const platform::Bundle& bundle)
    : defaults_(defaults), bundle_(bundle) {
    loadHiddenPresets();
    reloadPresets();
}

PresetStore::PresetStore() : PresetStore(SharedDefaults::shared(), platform::Bundle::main()) {}

const std::set<std::string>& PresetStore::defaultVisiblePresetNames() {
    static const std::set<std::string> names{
        "Default (Don't Change)",    "Safari (iOS)",
        "Safari (macOS)",            "Microsoft Edge 144 (iOS)",
        "Microsoft Edge 144 (macOS)", "Google Chrome 145 (iOS)",
        "Google Chrome 144 (macOS)",
    };
    return names;
}

void PresetStore::setPresets(std::vector<Preset> presets) {
    presets_ = std::move(presets);
    notify(presetsObservers_);
}

void PresetStore::setHiddenPresetNames(std::set<std::string> names) {
    if (names == hiddenPresetNames_) return;
    hiddenPresetNames_ = std::move(names);
    notify(hiddenObservers_);
}

PresetStore::ObserverId PresetStore::observePresets(Observer observer) {
    presetsObservers_.emplace(nextObserverId_, std::move(observer));
    return nextObserverId_++;
}

PresetStore::ObserverId PresetStore::observeHiddenPresetNames(Observer observer) {
    hiddenObservers_.emplace(nextObserverId_, std::move(observer));
    return nextObserverId_++;
}

void PresetStore::removeObserver(ObserverId id) {
    presetsObservers_.erase(id);
    hiddenObservers_.erase(id);
}

void PresetStore::notify(const std::map<ObserverId, Observer>& observers) const {
    // An observer may remove itself or others: call a snapshot.
    const auto snapshot = observers;
    for (const auto& [id, observer] : snapshot) observer();
}

std::vector<Preset> PresetStore::builtInPresets() const {
    std::vector<Preset> result;
    std::copy_if(presets_.begin(), presets_.end(), std::back_inserter(result), [](const Preset& p) { return p.isBuiltIn; });
    return result;
}

std::vector<Preset> PresetStore::customPresets() const {
    std::vector<Preset> result;
    std::copy_if(presets_.begin(), presets_.end(), std::back_inserter(result), [](const Preset& p) { return !p.isBuiltIn; });
    return result;
}

std::vector<Preset> PresetStore::visibleBuiltInPresets() const {
    std::vector<Preset> result;
    std::copy_if(presets_.begin(), presets_.end(), std::back_inserter(result),
                 [&](const Preset& p) { return p.isBuiltIn && !hiddenPresetNames_.contains(p.name); });
    return result;
}

void PresetStore::loadHiddenPresets() {
    if (defaults_.boolean(hiddenPresetsInitializedKey)) {
        if (auto stored = defaults_.stringArray(hiddenPresetsKey))
            setHiddenPresetNames(std::set<std::string>(stored->begin(), stored->end()));
        return;
    }
    // First start: hide every shipped preset but the default-visible ones.
    std::set<std::string> hidden;
    if (auto shipped = loadShippedPresets(bundle_))
        for (const auto& preset : *shipped)
            if (!defaultVisiblePresetNames().contains(preset.name)) hidden.insert(preset.name);
    setHiddenPresetNames(std::move(hidden));
    defaults_.setBool(true, hiddenPresetsInitializedKey);
    writeHiddenPresets();
}

void PresetStore::writeHiddenPresets() {
    defaults_.setStringArray(std::vector<std::string>(hiddenPresetNames_.begin(), hiddenPresetNames_.end()),
                             hiddenPresetsKey);
    defaults_.synchronize();
    publishExtensionPresets();
}

std::optional<std::vector<Preset>> loadShippedPresets(const platform::Bundle& bundle) {
    auto path = bundle.pathForResource("Presets", "json");
    if (!path) return std::nullopt;
    auto text = platform::readFile(*path);
    if (!text) return std::nullopt;
    return json::decodePresets(*text);
}

std::optional<std::vector<Preset>> PresetStore::loadBuiltInPresets() {
    auto presets = loadShippedPresets(bundle_);
    shippedUserAgents_.clear();
    if (!presets) return std::nullopt;
    for (const auto& preset : *presets) shippedUserAgents_.emplace(preset.id, preset.userAgent);

    std::optional<json::StringMap> cache;
    if (auto text = defaults_.string(keys::cachedUserAgentUpdates)) cache = json::decodeStringMap(*text);
    std::optional<json::PresetMap> overrides;
    if (auto text = defaults_.string(keys::builtInPresetOverrides)) overrides = json::decodePresetMap(*text);

    for (auto& preset : *presets) {
        // The cache is keyed by the name the data file gives.
        const std::string* cached = nullptr;
        if (cache)
            if (auto it = cache->find(preset.name); it != cache->end()) cached = &it->second;

        // A user's edit replaces the shipped preset. An accepted version
        // update still reaches it when the edit left the user agent as
        // shipped; a user agent the user wrote is never replaced.
        if (overrides) {
            if (auto it = overrides->find(preset.id.text()); it != overrides->end()) {
                Preset edited = it->second;
                edited.id = preset.id;
                if (cached && edited.userAgent != preset.userAgent) cached = nullptr;
                preset = std::move(edited);
            }
        }
        if (cached) {
            preset.userAgent = *cached;
            preset.name = versionedName(preset.name, preset.userAgent);
        }
    }
    return presets;
}

void PresetStore::reloadPresets() {
    std::vector<Preset> loaded;
    if (auto builtIn = loadBuiltInPresets()) {
        for (auto& preset : *builtIn) preset.isBuiltIn = true;
        loaded = std::move(*builtIn);
    }
    if (auto text = defaults_.string(customPresetsKey)) {
        // Decoding is the bulk of a reload of a large library; the stored
        // text rarely changes between reloads, so the last decode is reused
        // when the text is the same.
        if (!decodedCustom_ || decodedCustom_->first != *text) {
            auto custom = json::decodePresets(*text);
            if (custom)
                for (auto& preset : *custom) preset.isBuiltIn = false;
            decodedCustom_.emplace(std::move(*text), std::move(custom));
        }
        if (const auto& custom = decodedCustom_->second)
            loaded.insert(loaded.end(), custom->begin(), custom->end());
    }
    setPresets(std::move(loaded));
    publishExtensionPresets();
}

void PresetStore::addPreset(Preset preset) {
    preset.isBuiltIn = false;
    presets_.push_back(std::move(preset));
    notify(presetsObservers_);
    saveCustomPresets();
}

void PresetStore::updatePreset(const Preset& preset) {
    auto it = std::find_if(presets_.begin(), presets_.end(), [&](const Preset& p) { return p.id == preset.id; });
    if (it == presets_.end()) return;
    const bool userAgentEdited = it->userAgent != preset.userAgent;
    *it = preset;
    notify(presetsObservers_);
    if (!preset.isBuiltIn) return saveCustomPresets();

    // Record an untouched user agent as shipped, so that version updates keep
    // reaching this preset after the edit (see loadBuiltInPresets).
    Preset stored = preset;
    if (!userAgentEdited)
        if (auto shipped = shippedUserAgents_.find(preset.id); shipped != shippedUserAgents_.end())
            stored.userAgent = shipped->second;
    saveBuiltInOverride(stored);
}

void PresetStore::saveCustomPresets() {
    defaults_.setString(json::encodeText(customPresets()), customPresetsKey);
    defaults_.synchronize();
    publishExtensionPresets();
}

void PresetStore::saveBuiltInOverride(const Preset& preset) {
    json::PresetMap overrides;
    if (auto text = defaults_.string(keys::builtInPresetOverrides))
        if (auto stored = json::decodePresetMap(*text)) overrides = std::move(*stored);
    overrides.insert_or_assign(preset.id.text(), preset);
    defaults_.setString(json::encodeText(overrides), keys::builtInPresetOverrides);
    defaults_.synchronize();
    publishExtensionPresets();
}

void PresetStore::hidePreset(const Preset& preset) {
    auto names = hiddenPresetNames_;
    names.insert(preset.name);
    setHiddenPresetNames(std::move(names));
    writeHiddenPresets();
}

void PresetStore::unhidePreset(std::string_view name) {
    auto names = hiddenPresetNames_;
    names.erase(std::string(name));
    setHiddenPresetNames(std::move(names));
    writeHiddenPresets();
}

std::vector<PresetStore::ExtensionPreset> PresetStore::extensionPresetList() const {
    const auto os = platform::currentOsVersion();
    std::vector<ExtensionPreset> list;
    auto append = [&](const Preset& preset) {
        ExtensionPreset entry{{"name", preset.name},
                              {"imageName", preset.imageName},
                              {"userAgent", fillPlaceholders(preset.userAgent, os)}};
        if (preset.viewport && *preset.viewport != Viewport::none)
            entry.emplace("viewport", std::string(rawValue(*preset.viewport)));
        list.push_back(std::move(entry));
    };
    for (const auto& preset : presets_)
        if (preset.isBuiltIn && !hiddenPresetNames_.contains(preset.name)) append(preset);
    for (const auto& preset : presets_)
        if (!preset.isBuiltIn) append(preset);
    return list;
}

void PresetStore::publishExtensionPresets() {
    // Written directly rather than through a JSON value: with thousands of
    // presets the intermediate objects cost more than the text itself.
    std::string text = "[";
    for (const auto& entry : extensionPresetList()) {
        if (text.size() > 1) text.push_back(',');
        char separator = '{';
        for (const auto& [key, value] : entry) {
            text.push_back(separator);
            separator = ',';
            json::appendString(text, key);
            text.push_back(':');
            json::appendString(text, value);
        }
        text.push_back('}');
    }
    text.push_back(']');
    defaults_.setString(text, keys::extensionPresets);
    defaults_.synchronize();
}

std::string versionedName(std::string_view name, std::string_view userAgent) {
    for (const auto& rule : nameRules()) {
        if (!rule.applies(name)) continue;
        re2::StringPiece match;
        if (!rule.pattern->Match(re2::StringPiece(userAgent.data(), userAgent.size()), 0, userAgent.size(),
                                 RE2::UNANCHORED, &match, 1))
            continue;
        std::string digits(match.data(), match.size());
        replaceAll(digits, rule.prefix, "");
        std::string result(name);
        static const RE2 number(R"(\d+)");
        RE2::GlobalReplace(&result, number, re2::StringPiece(digits));
        return result;
    }
    return std::string(name);
}

std::string fillPlaceholders(std::string_view userAgent, const platform::OsVersion& version) {
    std::string result(userAgent);
    if (result.find('%') == std::string::npos) return result;
    replaceAll(result, "%OS_MAJOR%", std::to_string(version.majorVersion));
    replaceAll(result, "%OS_MINOR%", std::to_string(version.minorVersion));
    replaceAll(result, "%OS_PATCH%", std::to_string(version.patchVersion));
    return result;
}

std::string fillPlaceholders(std::string_view userAgent) {
    return fillPlaceholders(userAgent, platform::currentOsVersion());
}

} // namespace vesmara
