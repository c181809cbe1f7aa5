#include "PresetStore.h"

#include "Model/JsonCoding.h"
#include "Model/StoreKeys.h"
#include "Model/UnreadableData.h"
#include "Model/UserAgentText.h"
#include "Platform/Bundle.h"

#include <nlohmann/json.hpp>
#include <re2/re2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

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

namespace {

// The code point whose UTF-8 form starts at `at`, and its length; a
// negative code point where the bytes there are no UTF-8.
std::pair<UChar32, std::size_t> codePointAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1};
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > text.size()) return {-1, 1};
    UChar32 c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return {-1, 1};
        c = (c << 6) | (next & 0x3F);
    }
    return {c, length};
}

bool isWhiteSpaceAt(std::string_view text, std::size_t at, std::size_t length) {
    const auto [c, read] = codePointAt(text, at);
    return c >= 0 && read == length && u_isUWhiteSpace(c);
}

} // namespace

std::string trimmedPresetName(std::string_view name) {
    // Walked code point by code point, so the bytes kept are the ones given
    // (bytes that are no UTF-8 count as no white space).
    std::size_t begin = 0;
    while (begin < name.size()) {
        const auto [c, length] = codePointAt(name, begin);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin += length;
    }
    std::size_t end = name.size();
    while (end > begin) {
        // The start of the last code point: back over at most three
        // continuation bytes.
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 && (static_cast<unsigned char>(name[start]) & 0xC0) == 0x80) --start;
        if (!isWhiteSpaceAt(name, start, end - start)) break;
        end = start;
    }
    return std::string(name.substr(begin, end - begin));
}

std::string presetNameKey(std::string_view name) {
    const std::string trimmed = trimmedPresetName(name);
    auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(trimmed.data(), static_cast<std::int32_t>(trimmed.size())));
    std::string key;
    text.foldCase(U_FOLD_CASE_DEFAULT).toUTF8String(key);
    return key;
}

PresetStore::PresetStore(platform::KeyValueStore& defaults, const platform::Bundle& bundle)
    : defaults_(defaults), bundle_(bundle) {
    loadResult_ = loadHiddenPresets();
    if (auto reloaded = reloadPresets(); loadResult_.ok()) loadResult_ = std::move(reloaded);
}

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

platform::StoreResult PresetStore::loadHiddenPresets() {
    if (defaults_.boolean(keys::hiddenBuiltInPresetsInitialized)) {
        if (auto stored = defaults_.stringArray(keys::hiddenBuiltInPresets))
            setHiddenPresetNames(std::set<std::string>(stored->begin(), stored->end()));
        return {};
    }
    // First start: hide every shipped preset but the default-visible ones.
    const auto defaults = defaultHiddenPresetNames();
    std::set<std::string> hidden(defaults.begin(), defaults.end());
    // The set and the mark that it was written go in together (and only
    // once, should two programs start for the first time together).
    auto written = defaults_.transaction([&](platform::KeyValueStore& store) {
        if (store.boolean(keys::hiddenBuiltInPresetsInitialized)) {
            const auto stored = store.stringArray(keys::hiddenBuiltInPresets).value_or(std::vector<std::string>{});
            hidden = std::set<std::string>(stored.begin(), stored.end());
            return platform::StoreResult();
        }
        if (auto result = store.setBool(true, keys::hiddenBuiltInPresetsInitialized); !result) return result;
        return store.setStringArray(std::vector<std::string>(hidden.begin(), hidden.end()), keys::hiddenBuiltInPresets);
    });
    setHiddenPresetNames(std::move(hidden));
    if (!written) return written;
    return defaults_.synchronize();
}

std::set<std::string> PresetStore::readHidden(const platform::KeyValueStore& store) const {
    if (!store.boolean(keys::hiddenBuiltInPresetsInitialized)) return hiddenPresetNames_;
    const auto stored = store.stringArray(keys::hiddenBuiltInPresets).value_or(std::vector<std::string>{});
    return {stored.begin(), stored.end()};
}

std::optional<std::string> PresetStore::unreadableHidden(const platform::KeyValueStore& store) const {
    auto stored = store.stored(keys::hiddenBuiltInPresets);
    if (!stored || (stored->type == "array" && store.stringArray(keys::hiddenBuiltInPresets))) return std::nullopt;
    return std::move(stored->text);
}

PresetStore::StoredCustom PresetStore::readCustom(const platform::KeyValueStore& store) {
    auto stored = readStoredText(store, keys::customPresets);
    if (!stored.text) return {};
    // A value of another type does not read either.
    if (stored.foreign) return {{}, std::move(stored.text)};
    auto& text = stored.text;
    // Decoding is the bulk of a reload of a large library; the stored text
    // rarely changes between reads, so the last decode is reused when the
    // text is the same.
    if (!decodedCustom_ || decodedCustom_->first != *text) {
        auto custom = json::decodePresets(*text);
        if (custom)
            for (auto& preset : *custom) preset.isBuiltIn = false;
        decodedCustom_.emplace(std::move(*text), std::move(custom));
    }
    if (const auto& custom = decodedCustom_->second) return {*custom, std::nullopt};
    return {{}, decodedCustom_->first};
}

PresetResult PresetStore::change(const Change& edit) {
    std::vector<Preset> builtIn;
    std::vector<Preset> custom;
    std::set<std::string> hidden;
    bool changed = false;
    PresetResult refused;
    std::uint64_t stamp = 0;
    keep({}, {});
    auto written = defaults_.transaction([&](platform::KeyValueStore& store) -> platform::StoreResult {
        // What is stored now, whoever wrote it; the change applies to that.
        // The built-in presets are the library's own unless another program
        // changed what they are made of since the library last looked.
        changed = false;
        refused = {};
        builtIn = builtInPresets();
        if (storedStamp(store) != stampSeen_) {
            builtIn = loadBuiltInPresets(store).value_or(std::vector<Preset>{});
            for (auto& preset : builtIn) preset.isBuiltIn = true;
        }
        auto stored = readCustom(store);
        custom = std::move(stored.presets);
        hidden = readHidden(store);
        if (edit.check) {
            refused = edit.check(builtIn, custom);
            if (!refused.ok()) return {};
        }
        const bool customChanged = edit.custom && edit.custom(custom);
        const bool hiddenChanged = edit.hidden && edit.hidden(hidden);
        const bool builtInChanged = edit.builtIn != nullptr;
        changed = customChanged || hiddenChanged || builtInChanged;
        if (!changed) return {};
        if (customChanged) {
            if (stored.unreadable) {
                auto kept = keepUnreadableCopy(store, keys::customPresets, *stored.unreadable);
                if (!kept.result) return kept.result;
                keep(keys::customPresets, std::move(kept.path));
            }
            if (auto result = store.setString(json::encodeText(custom), keys::customPresets); !result) return result;
        }
        if (hiddenChanged) {
            if (auto unreadable = unreadableHidden(store)) {
                auto kept = keepUnreadableCopy(store, keys::hiddenBuiltInPresets, *unreadable);
                if (!kept.result) return kept.result;
                keep(keys::hiddenBuiltInPresets, std::move(kept.path));
            }
            auto result = store.setStringArray(std::vector<std::string>(hidden.begin(), hidden.end()), keys::hiddenBuiltInPresets);
            if (!result) return result;
        }
        if (builtInChanged) {
            if (auto result = edit.builtIn(store); !result) return result;
            builtIn = loadBuiltInPresets(store).value_or(std::vector<Preset>{});
            for (auto& preset : builtIn) preset.isBuiltIn = true;
        }
        stamp = storedStamp(store);
        // The list the extension offers goes in with the change.
        if (auto result = store.setString(publishedText(builtIn, custom, hidden), keys::extensionPresets); !result)
            return result;
        return edit.alsoInStore ? edit.alsoInStore(store) : platform::StoreResult();
    });
    if (!written) {
        keep({}, {});
        return PresetResult::fromStore(written);
    }
    if (!refused.ok()) return refused;
    if (!changed) return {};
    // The library is now what is stored, built-in presets included.
    stampSeen_ = stamp;
    builtIn.insert(builtIn.end(), std::make_move_iterator(custom.begin()), std::make_move_iterator(custom.end()));
    setHiddenPresetNames(std::move(hidden));
    setPresets(std::move(builtIn));
    return PresetResult::fromStore(defaults_.synchronize());
}

platform::StoreResult PresetStore::storeChange(const Change& edit) {
    // Changes without rules: only the store can refuse them.
    const auto result = change(edit);
    return result.ok() ? platform::StoreResult() : platform::StoreResult::failure(result.reason());
}

PresetResult PresetStore::checkRules(const Preset& preset, const Preset* stored, const std::vector<Preset>& builtIn,
                                     const std::vector<Preset>& custom) const {
    using Status = PresetResult::Status;
    const std::string key = presetNameKey(preset.name);
    if (key.empty()) return {Status::emptyName};
    if (!isOneLineText(preset.userAgent))
        return {Status::invalidUserAgent, std::string(controlCharacterName(preset.userAgent))};
    if (preset.userAgent.empty()) {
        // Only the preset that stands for the browser's own user agent
        // ships without one.
        const auto shipped = shippedUserAgents_.find(preset.id);
        if (!preset.isBuiltIn || shipped == shippedUserAgents_.end() || !shipped->second.empty())
            return {Status::emptyUserAgent};
    }
    if (stored && presetNameKey(stored->name) == key) return {};
    for (const auto* list : {&builtIn, &custom})
        for (const auto& other : *list)
            if (!(other.id == preset.id) && presetNameKey(other.name) == key) return {Status::duplicateName, other.name};
    return {};
}

std::uint64_t PresetStore::storedStamp(const platform::KeyValueStore& store) {
    // FNV-1a over each key's value, length first, so that no two different
    // sets of values run together into the same bytes.
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&](std::string_view bytes) {
        for (unsigned char c : bytes) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
    };
    auto value = [&](const std::optional<std::string>& text) {
        if (!text) {
            mix("-;");
            return;
        }
        mix(std::to_string(text->size()));
        mix(":");
        mix(*text);
    };
    value(store.string(keys::customPresets));
    value(store.string(keys::builtInPresetOverrides));
    value(store.string(keys::cachedUserAgentUpdates));
    value(store.string(keys::cachedFullVersions));
    mix(store.boolean(keys::hiddenBuiltInPresetsInitialized) ? "1" : "0");
    if (auto hidden = store.stringArray(keys::hiddenBuiltInPresets)) {
        mix(std::to_string(hidden->size()));
        for (const auto& name : *hidden) value(name);
    } else {
        mix("-;");
    }
    return hash;
}

std::optional<std::vector<Preset>> loadShippedPresets(const platform::Bundle& bundle) {
    auto path = bundle.pathForResource("Presets", "json");
    if (!path) return std::nullopt;
    auto text = platform::readFile(*path);
    if (!text) return std::nullopt;
    return json::decodePresets(*text);
}

std::optional<std::vector<Preset>> PresetStore::loadBuiltInPresets(const platform::KeyValueStore& store) {
    std::optional<json::StringMap> cache;
    if (auto text = store.string(keys::cachedUserAgentUpdates)) cache = json::decodeStringMap(*text);
    std::optional<json::PresetMap> overrides;
    if (auto text = store.string(keys::builtInPresetOverrides)) overrides = json::decodePresetMap(*text);
    std::optional<json::StringMap> fullVersions;
    if (auto text = store.string(keys::cachedFullVersions)) fullVersions = json::decodeStringMap(*text);
    return applyToShipped(cache, overrides, fullVersions);
}

std::optional<std::vector<Preset>> PresetStore::applyToShipped(const std::optional<json::StringMap>& cache,
                                                               const std::optional<json::PresetMap>& overrides,
                                                               const std::optional<json::StringMap>& fullVersions) {
    if (!shippedPresets_) {
        shippedPresets_ = loadShippedPresets(bundle_);
        shippedUserAgents_.clear();
        if (shippedPresets_)
            for (const auto& preset : *shippedPresets_) shippedUserAgents_.emplace(preset.id, preset.userAgent);
    }
    auto presets = shippedPresets_;
    if (!presets) return std::nullopt;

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
            if (fullVersions)
                if (auto it = fullVersions->find(preset.name); it != fullVersions->end()) preset.fullVersion = it->second;
            preset.userAgent = *cached;
            preset.name = versionedName(preset.name, preset.userAgent);
        }
    }
    return presets;
}

platform::StoreResult PresetStore::reloadPresets() {
    // The data file is read afresh: a reload takes everything as it is now.
    shippedPresets_.reset();
    std::vector<Preset> loaded;
    std::set<std::string> hidden = hiddenPresetNames_;
    std::optional<std::uint64_t> stamp;
    // Reads the library from the store and gives the list it publishes.
    auto read = [&](const platform::KeyValueStore& store) {
        stamp = storedStamp(store);
        std::vector<Preset> builtIn;
        if (auto shipped = loadBuiltInPresets(store)) {
            builtIn = std::move(*shipped);
            for (auto& preset : builtIn) preset.isBuiltIn = true;
        }
        const auto custom = readCustom(store).presets;
        hidden = readHidden(store);
        loaded = builtIn;
        loaded.insert(loaded.end(), custom.begin(), custom.end());
        return publishedText(builtIn, custom, hidden);
    };
    // A list published already is left as it is: reloading a library that
    // did not change writes nothing (and works on a store this program may
    // only read).
    bool published = false;
    defaults_.readTogether([&] { published = read(defaults_) == defaults_.string(keys::extensionPresets); });
    platform::StoreResult written;
    if (!published)
        written = defaults_.transaction(
            [&](platform::KeyValueStore& store) { return store.setString(read(store), keys::extensionPresets); });
    // What was read is shown even when the publication failed.
    if (stamp) stampSeen_ = *stamp;
    setHiddenPresetNames(std::move(hidden));
    setPresets(std::move(loaded));
    if (!written || published) return written;
    return defaults_.synchronize();
}

bool PresetStore::refresh() {
    bool changed = false;
    std::vector<Preset> loaded;
    std::set<std::string> hidden;
    defaults_.readTogether([&] {
        const auto stamp = storedStamp(defaults_);
        if (stamp == stampSeen_) return;
        changed = true;
        stampSeen_ = stamp;
        // The data file as last read: only the stored keys changed.
        if (auto builtIn = loadBuiltInPresets(defaults_)) loaded = std::move(*builtIn);
        for (auto& preset : loaded) preset.isBuiltIn = true;
        auto custom = readCustom(defaults_).presets;
        loaded.insert(loaded.end(), std::make_move_iterator(custom.begin()), std::make_move_iterator(custom.end()));
        hidden = readHidden(defaults_);
    });
    if (!changed) return false;
    setHiddenPresetNames(std::move(hidden));
    setPresets(std::move(loaded));
    return true;
}

PresetResult PresetStore::addPreset(Preset preset) {
    preset.isBuiltIn = false;
    preset.name = trimmedPresetName(preset.name);
    return change({
        .check = [&](const std::vector<Preset>& builtIn, const std::vector<Preset>& custom) {
            return checkRules(preset, nullptr, builtIn, custom);
        },
        .custom = [&](std::vector<Preset>& custom) {
            custom.push_back(preset);
            return true;
        },
    });
}

PresetResult PresetStore::updatePreset(const Preset& edited) { return updatePreset(edited, false, nullptr); }

namespace {

std::vector<settings::UserAgentChange> followingChanges(const std::string& from, const std::string& to) {
    if (from.empty() || from == to) return {};
    std::vector<settings::UserAgentChange> changes{{fillPlaceholders(from), fillPlaceholders(to)}};
    if (fillPlaceholders(from) != from) changes.push_back({from, to});
    return changes;
}

} // namespace

std::vector<settings::FollowedSetting> PresetStore::settingsThatWouldFollow(const Preset& preset,
                                                                            const std::string& userAgent) const {
    if (preset.isBuiltIn) return {};
    return settings::settingsThatWouldFollow(defaults_, followingChanges(preset.userAgent, userAgent));
}

PresetResult PresetStore::updatePreset(const Preset& edited, bool settingsFollow,
                                       std::vector<settings::FollowedSetting>* followed) {
    if (followed) followed->clear();
    auto it = std::find_if(presets_.begin(), presets_.end(), [&](const Preset& p) { return p.id == edited.id; });
    if (it == presets_.end()) return {};
    Preset preset = edited;
    preset.name = trimmedPresetName(preset.name);
    auto byId = [&](const std::vector<Preset>& list) {
        auto found = std::find_if(list.begin(), list.end(), [&](const Preset& p) { return p.id == preset.id; });
        return found == list.end() ? nullptr : &*found;
    };
    if (!preset.isBuiltIn) {
        std::string previousUserAgent;
        return change({
            .check = [&](const std::vector<Preset>& builtIn, const std::vector<Preset>& custom) {
                // Deleted meanwhile by another program: nothing to check
                // (nor to update).
                const Preset* stored = byId(custom);
                return stored ? checkRules(preset, stored, builtIn, custom) : PresetResult();
            },
            .custom = [&](std::vector<Preset>& custom) {
                auto stored = std::find_if(custom.begin(), custom.end(), [&](const Preset& p) { return p.id == preset.id; });
                if (stored == custom.end()) return false;
                previousUserAgent = stored->userAgent;
                *stored = preset;
                stored->isBuiltIn = false;
                return true;
            },
            .alsoInStore = [&](platform::KeyValueStore& store) -> platform::StoreResult {
                if (!settingsFollow) return {};
                std::vector<settings::FollowedSetting> changed;
                auto result = settings::followUserAgentChanges(store, followingChanges(previousUserAgent, preset.userAgent),
                                                               changed);
                if (followed) *followed = std::move(changed);
                return result;
            },
        });
    }
    // Record an untouched user agent as shipped, so that version updates keep
    // reaching this preset after the edit (see loadBuiltInPresets).
    Preset stored = preset;
    if (it->userAgent == preset.userAgent)
        if (auto shipped = shippedUserAgents_.find(preset.id); shipped != shippedUserAgents_.end())
            stored.userAgent = shipped->second;
    return change({
        .check = [&](const std::vector<Preset>& builtIn, const std::vector<Preset>& custom) {
            return checkRules(preset, byId(builtIn), builtIn, custom);
        },
        .builtIn = [&](platform::KeyValueStore& store) { return mergeBuiltInOverride(store, stored); },
    });
}

platform::StoreResult PresetStore::mergeBuiltInOverride(platform::KeyValueStore& store, const Preset& preset) {
    json::PresetMap overrides;
    if (const auto stored = readStoredText(store, keys::builtInPresetOverrides); stored.text) {
        auto decoded = stored.foreign ? std::nullopt : json::decodePresetMap(*stored.text);
        if (decoded) {
            overrides = std::move(*decoded);
        } else {
            auto kept = keepUnreadableCopy(store, keys::builtInPresetOverrides, *stored.text);
            if (!kept.result) return kept.result;
            keep(keys::builtInPresetOverrides, std::move(kept.path));
        }
    }
    overrides.insert_or_assign(preset.id.text(), preset);
    return store.setString(json::encodeText(overrides), keys::builtInPresetOverrides);
}

platform::StoreResult PresetStore::saveCustomPresets() {
    // The library's own custom list replaces the stored one (the way a
    // screen that edited `presets` directly saves); removeCustomPresets
    // changes only what it names.
    const auto mine = customPresets();
    return storeChange({.custom = [&](std::vector<Preset>& custom) {
        custom = mine;
        return true;
    }});
}

platform::StoreResult PresetStore::removeCustomPresets(const std::set<Uuid>& ids) {
    return storeChange({.custom = [&](std::vector<Preset>& custom) {
        return std::erase_if(custom, [&](const Preset& p) { return ids.contains(p.id); }) > 0;
    }});
}

platform::StoreResult PresetStore::restoreCustomPreset(Preset preset, const std::optional<Uuid>& before) {
    preset.isBuiltIn = false;
    return storeChange({.custom = [&](std::vector<Preset>& custom) {
        auto position = [&](const Uuid& id) {
            return std::find_if(custom.begin(), custom.end(), [&](const Preset& p) { return p.id == id; });
        };
        if (position(preset.id) != custom.end()) return false;
        custom.insert(before ? position(*before) : custom.end(), preset);
        return true;
    }});
}

platform::StoreResult PresetStore::saveBuiltInOverride(const Preset& preset) {
    return storeChange({.builtIn = [&](platform::KeyValueStore& store) { return mergeBuiltInOverride(store, preset); }});
}

platform::StoreResult PresetStore::hidePreset(const Preset& preset) {
    return storeChange({.hidden = [&](std::set<std::string>& hidden) { return hidden.insert(preset.name).second; }});
}

platform::StoreResult PresetStore::unhidePreset(std::string_view name) {
    return storeChange({.hidden = [&](std::set<std::string>& hidden) { return hidden.erase(std::string(name)) > 0; }});
}

platform::StoreResult PresetStore::writeLibrary(platform::KeyValueStore& store, const PresetLibraryData& library,
                                               bool replace, std::vector<std::filesystem::path>& kept) {
    // A stored value this change replaces or removes that does not read is
    // kept first.
    auto keepIfUnreadable = [&](std::string_view key, bool reads) -> platform::StoreResult {
        const auto stored = readStoredText(store, key);
        if (!stored.text || (reads && !stored.foreign)) return {};
        auto copy = keepUnreadableCopy(store, key, *stored.text);
        if (!copy.result) return copy.result;
        kept.push_back(std::move(copy.path));
        return {};
    };
    auto readsAs = [&](std::string_view key, auto decode) {
        const auto text = store.string(key);
        return !text || decode(*text).has_value();
    };
    // One JSON text key: written, removed (replace) or left alone.
    auto textPart = [&](std::string_view key, bool present, bool reads, auto encode) -> platform::StoreResult {
        if (!present && !replace) return {};
        if (auto result = keepIfUnreadable(key, reads); !result) return result;
        if (!present) return store.remove(key);
        return store.setString(encode(), key);
    };
    const bool customReads = readsAs(keys::customPresets, [](const std::string& t) { return json::decodePresets(t); });
    if (auto result = textPart(keys::customPresets, library.custom.has_value(), customReads,
                               [&] {
                                   auto custom = *library.custom;
                                   for (auto& preset : custom) preset.isBuiltIn = false;
                                   return json::encodeText(custom);
                               });
        !result)
        return result;
    const bool editsReads =
        readsAs(keys::builtInPresetOverrides, [](const std::string& t) { return json::decodePresetMap(t); });
    if (auto result = textPart(keys::builtInPresetOverrides, library.builtInEdits.has_value(), editsReads,
                               [&] {
                                   auto edits = *library.builtInEdits;
                                   for (auto& [id, preset] : edits) preset.isBuiltIn = true;
                                   return json::encodeText(edits);
                               });
        !result)
        return result;
    const bool updatesReads =
        readsAs(keys::cachedUserAgentUpdates, [](const std::string& t) { return json::decodeStringMap(t); });
    if (auto result = textPart(keys::cachedUserAgentUpdates, library.acceptedUpdates.has_value(), updatesReads,
                               [&] { return json::encodeText(*library.acceptedUpdates); });
        !result)
        return result;
    if (library.hidden || replace) {
        if (auto unreadable = unreadableHidden(store)) {
            auto copy = keepUnreadableCopy(store, keys::hiddenBuiltInPresets, *unreadable);
            if (!copy.result) return copy.result;
            kept.push_back(std::move(copy.path));
        }
        const auto hidden = library.hidden ? *library.hidden : defaultHiddenPresetNames();
        if (auto result = store.setBool(true, keys::hiddenBuiltInPresetsInitialized); !result) return result;
        if (auto result = store.setStringArray(hidden, keys::hiddenBuiltInPresets); !result) return result;
    }
    // The list the extension offers, from what is stored now.
    auto builtIn = loadBuiltInPresets(store).value_or(std::vector<Preset>{});
    for (auto& preset : builtIn) preset.isBuiltIn = true;
    return store.setString(publishedText(builtIn, readCustom(store).presets, readHidden(store)), keys::extensionPresets);
}

std::vector<Preset> PresetStore::builtInPresetsWith(const std::optional<json::PresetMap>& edits,
                                                    const std::optional<json::StringMap>& updates) {
    auto presets = applyToShipped(updates, edits).value_or(std::vector<Preset>{});
    for (auto& preset : presets) preset.isBuiltIn = true;
    return presets;
}

std::vector<std::string> PresetStore::defaultHiddenPresetNames() const {
    std::set<std::string> hidden;
    if (auto shipped = loadShippedPresets(bundle_))
        for (const auto& preset : *shipped)
            if (!defaultVisiblePresetNames().contains(preset.name)) hidden.insert(preset.name);
    return {hidden.begin(), hidden.end()};
}

std::vector<PresetStore::ExtensionPreset> PresetStore::extensionPresetList() const {
    return extensionPresetList(builtInPresets(), customPresets(), hiddenPresetNames_);
}

std::vector<PresetStore::ExtensionPreset> PresetStore::extensionPresetList(const std::vector<Preset>& builtIn,
                                                                          const std::vector<Preset>& custom,
                                                                          const std::set<std::string>& hidden) {
    const auto os = platform::presetOsVersion();
    std::vector<ExtensionPreset> list;
    auto append = [&](const Preset& preset) {
        ExtensionPreset entry{{"name", preset.name},
                              {"imageName", preset.imageName},
                              {"userAgent", fillPlaceholders(preset.userAgent, os)}};
        if (preset.viewport && *preset.viewport != Viewport::none)
            entry.emplace("viewport", std::string(rawValue(*preset.viewport)));
        if (preset.fullVersion) entry.emplace("fullVersion", *preset.fullVersion);
        list.push_back(std::move(entry));
    };
    for (const auto& preset : builtIn)
        if (!hidden.contains(preset.name)) append(preset);
    for (const auto& preset : custom) append(preset);
    return list;
}

std::string PresetStore::publishedText(const std::vector<Preset>& builtIn, const std::vector<Preset>& custom,
                                       const std::set<std::string>& hidden) {
    // Written directly rather than through a JSON value: with thousands of
    // presets the intermediate objects cost more than the text itself.
    std::string text = "[";
    for (const auto& entry : extensionPresetList(builtIn, custom, hidden)) {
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
    return text;
}

platform::StoreResult PresetStore::publishExtensionPresets() {
    if (auto written = defaults_.setString(publishedText(builtInPresets(), customPresets(), hiddenPresetNames_),
                                           keys::extensionPresets);
        !written)
        return written;
    return defaults_.synchronize();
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
    return fillPlaceholders(userAgent, platform::presetOsVersion());
}

const Preset* presetSending(const std::vector<Preset>& presets, std::string_view userAgent,
                            const platform::OsVersion& version) {
    if (userAgent.empty()) return nullptr;
    for (const auto& preset : presets)
        if (!preset.userAgent.empty() && fillPlaceholders(preset.userAgent, version) == userAgent) return &preset;
    return nullptr;
}

const Preset* presetSending(const std::vector<Preset>& presets, std::string_view userAgent) {
    return presetSending(presets, userAgent, platform::presetOsVersion());
}

} // namespace vesmara
