#pragma once

#include "Model/Preset.h"
#include "Model/PresetLibraryData.h"
#include "Platform/KeyValueStore.h"
#include "Settings/FollowingSettings.h"
#include "Platform/OsVersion.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesmara {

namespace platform { class Bundle; }

// What adding or editing a preset came to: stored, refused by the
// library's rules (then nothing was written), or refused by the store.
class [[nodiscard]] PresetResult {
public:
    enum class Status {
        ok,
        emptyName,         // no name (white space alone is none)
        emptyUserAgent,    // no user agent where the preset must have one
        invalidUserAgent,  // a user agent that is not one line; reason() names what it holds
        duplicateName,     // another preset has the name; reason() is that preset's name
        storageError,      // the store refused; reason() says why
    };

    PresetResult() = default;
    PresetResult(Status status, std::string reason = {}) : status_(status), reason_(std::move(reason)) {}
    static PresetResult fromStore(const platform::StoreResult& stored) {
        return stored.ok() ? PresetResult() : PresetResult(Status::storageError, stored.reason());
    }

    Status status() const { return status_; }
    bool ok() const { return status_ == Status::ok; }
    explicit operator bool() const { return ok(); }
    // See Status; empty for ok, emptyName and emptyUserAgent.
    const std::string& reason() const { return reason_; }

private:
    Status status_ = Status::ok;
    std::string reason_;
};

// A preset's name as the library stores it: without the white space
// around it.
std::string trimmedPresetName(std::string_view name);
// What makes two preset names the same name: trimmed, then case-folded
// (Unicode full case folding, so "SAFARI (IOS)" and "Safari (iOS)" are one
// name). No other normalisation is made.
std::string presetNameKey(std::string_view name);

// The library of user-agent presets: the built-in presets of the data file
// (with accepted version updates and the user's edits applied), the user's
// own presets and the hidden set. Every change republishes the list the
// browser extension offers, under "ExtensionPresets".
//
// Plain C++ for the main thread; observers are called synchronously after
// each change so a UI adaptor can forward them.
class PresetStore {
public:
    using Observer = std::function<void()>;
    using ObserverId = std::size_t;
    using ExtensionPreset = std::map<std::string, std::string>;

    // Loads at once: the hidden set (writing the default one on first start),
    // then the presets, then publishes. Whether the writes of that first load
    // reached the store: loadResult().
    PresetStore(platform::KeyValueStore& defaults, const platform::Bundle& bundle);

    PresetStore(const PresetStore&) = delete;
    PresetStore& operator=(const PresetStore&) = delete;

    // All presets: built-in ones in data-file order, then custom ones.
    const std::vector<Preset>& presets() const { return presets_; }
    // Replaces the list (notifies presets observers every time).
    void setPresets(std::vector<Preset> presets);

    const std::set<std::string>& hiddenPresetNames() const { return hiddenPresetNames_; }
    // Replaces the hidden set (notifies only when it really changes).
    void setHiddenPresetNames(std::set<std::string> names);

    ObserverId observePresets(Observer observer);
    ObserverId observeHiddenPresetNames(Observer observer);
    void removeObserver(ObserverId id);

    std::vector<Preset> builtInPresets() const;
    std::vector<Preset> customPresets() const;
    std::vector<Preset> visibleBuiltInPresets() const;

    // Each change is made to what is stored now (another program may have
    // changed the library meanwhile), in one transaction together with the
    // list published for the extension; then the library shows the result.
    // When the store refuses, the library stays as it was and the store's
    // reason comes back. Custom presets stored as text that does not read
    // are kept in a file beside the store before a change replaces them
    // (keptCopy).
    platform::StoreResult reloadPresets();
    // Takes in what other programs stored since the library last read or
    // wrote the store, cheaply enough to be called every second: the keys
    // the library is made of are looked at (one read of each, the data
    // file untouched) and compared with what the library last saw; only
    // when they differ is the library read again and its observers told.
    // Writes nothing (whoever changed the keys published the list). True
    // when the library changed.
    bool refresh();

    // The rules for what the user adds or edits, checked against the
    // library as stored at that moment: every preset has a name, and no
    // other preset (built-in ones, hidden ones too, or custom) has one that
    // is the same name by presetNameKey; an edit that keeps the preset's
    // name (as by presetNameKey) is not checked against the others, so
    // stored lists that already repeat a name still load and can be
    // edited. A custom preset has a user agent, one line; a built-in preset
    // may be left without one only when the data file gives it none
    // ("Default (Don't Change)"). The name is stored trimmed. A refusal
    // writes nothing.
    PresetResult addPreset(Preset preset);
    PresetResult updatePreset(const Preset& preset);
    // The same for a custom preset whose user agent the edit changes, with
    // the settings that use its old user agent following it
    // (Settings/FollowingSettings.h) in the same transaction, when the user
    // agreed to that; `followed` gets which did.
    PresetResult updatePreset(const Preset& preset, bool settingsFollow,
                              std::vector<settings::FollowedSetting>* followed);
    // The settings that would follow an edit of `preset`'s user agent to
    // `userAgent` (none for a built-in preset, or when it stays the same).
    std::vector<settings::FollowedSetting> settingsThatWouldFollow(const Preset& preset,
                                                                   const std::string& userAgent) const;
    platform::StoreResult saveCustomPresets();
    platform::StoreResult saveBuiltInOverride(const Preset& preset);
    platform::StoreResult hidePreset(const Preset& preset);
    platform::StoreResult unhidePreset(std::string_view name);
    // Removes the custom presets with these ids from what is stored.
    platform::StoreResult removeCustomPresets(const std::set<Uuid>& ids);
    // Puts a removed custom preset back (undoing a deletion): in front of
    // the stored preset with the id `before`, or at the end when there is
    // none or it is gone. Nothing changes when a preset with its id is
    // stored already.
    platform::StoreResult restoreCustomPreset(Preset preset, const std::optional<Uuid>& before);

    // Writes a whole library into `store`, inside a transaction the caller
    // runs (with whatever else must land together), and publishes the list
    // it makes there, once. With `replace`, a part that is absent is
    // removed (the hidden set: the one a first start writes); otherwise it
    // is left as stored. Stored values this replaces that do not read are
    // kept beside the store first (their copies are added to `kept`); when
    // no copy can be made, the change fails. The library shows the result
    // once the transaction has committed and refresh() is called.
    platform::StoreResult writeLibrary(platform::KeyValueStore& store, const PresetLibraryData& library, bool replace,
                                       std::vector<std::filesystem::path>& kept);
    // The built-in presets a library with these edits and updates gives
    // (names and user agents as the library would show them).
    std::vector<Preset> builtInPresetsWith(const std::optional<json::PresetMap>& edits,
                                           const std::optional<json::StringMap>& updates);
    // The names a first start hides: every built-in preset of the data file
    // but defaultVisiblePresetNames().
    std::vector<std::string> defaultHiddenPresetNames() const;

    std::vector<ExtensionPreset> extensionPresetList() const;
    platform::StoreResult publishExtensionPresets();

    // Where the last change kept stored data of the library it could not
    // read (custom presets, the hidden list, edits of built-in presets:
    // text that does not read, or a value of another type) before it
    // replaced it; empty when it had none to keep. keptCopyKey() names the
    // key whose value was kept.
    const std::filesystem::path& keptCopy() const { return keptCopy_; }
    const std::string& keptCopyKey() const { return keptCopyKey_; }

    // What the first load's writes came to (the default hidden set on first
    // start, the published list).
    const platform::StoreResult& loadResult() const { return loadResult_; }

    // The built-in presets that stay visible on first start.
    static const std::set<std::string>& defaultVisiblePresetNames();

private:
    struct StoredCustom {
        std::vector<Preset> presets;
        std::optional<std::string> unreadable;  // the text, when it does not read
    };
    // One change of the stored library: each part changes what was read and
    // says whether it changed anything.
    struct Change {
        // Runs first, on the library as stored; anything but ok ends the
        // change with nothing written.
        std::function<PresetResult(const std::vector<Preset>& builtIn, const std::vector<Preset>& custom)> check;
        std::function<bool(std::vector<Preset>& custom)> custom;
        std::function<bool(std::set<std::string>& hidden)> hidden;
        std::function<platform::StoreResult(platform::KeyValueStore& store)> builtIn;
        // Runs last, in the same transaction, once the change is made.
        std::function<platform::StoreResult(platform::KeyValueStore& store)> alsoInStore;
    };
    PresetResult change(const Change& edit);
    platform::StoreResult storeChange(const Change& edit);
    // The rules of addPreset and updatePreset for `preset`, whose stored
    // form (for an edit) is `stored`.
    PresetResult checkRules(const Preset& preset, const Preset* stored, const std::vector<Preset>& builtIn,
                            const std::vector<Preset>& custom) const;
    // A fingerprint of every key the library is made of, as stored now.
    static std::uint64_t storedStamp(const platform::KeyValueStore& store);

    platform::StoreResult loadHiddenPresets();
    std::set<std::string> readHidden(const platform::KeyValueStore& store) const;
    StoredCustom readCustom(const platform::KeyValueStore& store);
    std::optional<std::vector<Preset>> loadBuiltInPresets(const platform::KeyValueStore& store);
    // The data file's presets with the accepted updates (and the full builds
    // they came with) and the user's edits applied.
    std::optional<std::vector<Preset>> applyToShipped(const std::optional<json::StringMap>& cache,
                                                      const std::optional<json::PresetMap>& overrides,
                                                      const std::optional<json::StringMap>& fullVersions = std::nullopt);
    platform::StoreResult mergeBuiltInOverride(platform::KeyValueStore& store, const Preset& preset);
    // The stored hidden list when it is there but does not read.
    std::optional<std::string> unreadableHidden(const platform::KeyValueStore& store) const;
    void keep(std::string_view key, std::filesystem::path copy) {
        keptCopyKey_ = key;
        keptCopy_ = std::move(copy);
    }
    static std::vector<ExtensionPreset> extensionPresetList(const std::vector<Preset>& builtIn,
                                                            const std::vector<Preset>& custom,
                                                            const std::set<std::string>& hidden);
    static std::string publishedText(const std::vector<Preset>& builtIn, const std::vector<Preset>& custom,
                                     const std::set<std::string>& hidden);
    void notify(const std::map<ObserverId, Observer>& observers) const;

    platform::KeyValueStore& defaults_;
    const platform::Bundle& bundle_;
    platform::StoreResult loadResult_;
    std::vector<Preset> presets_;
    std::set<std::string> hiddenPresetNames_;
    // User agent each built-in preset has in the data file, by id: tells
    // whether an edit of a built-in preset changed its user agent.
    std::map<Uuid, std::string> shippedUserAgents_;
    // The data file as last read.
    std::optional<std::vector<Preset>> shippedPresets_;
    std::filesystem::path keptCopy_;
    std::string keptCopyKey_;
    // storedStamp of the store the library last took in (or wrote).
    std::uint64_t stampSeen_ = 0;
    // The custom-presets text last read and what it decoded to.
    std::optional<std::pair<std::string, std::optional<std::vector<Preset>>>> decodedCustom_;
    ObserverId nextObserverId_ = 1;
    std::map<ObserverId, Observer> presetsObservers_;
    std::map<ObserverId, Observer> hiddenObservers_;
};

// Reads the data file "Presets"."json" of the bundle as shipped; nothing when
// it is missing or does not read.
std::optional<std::vector<Preset>> loadShippedPresets(const platform::Bundle& bundle);

// Keeps a built-in preset's name in step with the browser version of its
// user agent: every run of digits in the name becomes the major version of
// the token that the name's browser family implies ("Google Chrome 145
// (iOS)" with CriOS/147.0 becomes "Google Chrome 147 (iOS)").
std::string versionedName(std::string_view name, std::string_view userAgent);

// Replaces "%OS_MAJOR%", "%OS_MINOR%" and "%OS_PATCH%" with the numbers of
// the Apple release the presets imitate (platform::presetOsVersion, read
// afresh on each call) or of the given version.
std::string fillPlaceholders(std::string_view userAgent);
std::string fillPlaceholders(std::string_view userAgent, const platform::OsVersion& version);

// The preset a user agent was taken from: the first of the presets whose
// user agent, placeholders filled in (as picking it stores it), is exactly
// the text; nothing for the empty text, which no preset sends.
const Preset* presetSending(const std::vector<Preset>& presets, std::string_view userAgent);
const Preset* presetSending(const std::vector<Preset>& presets, std::string_view userAgent,
                            const platform::OsVersion& version);

} // namespace vesmara
