/*
 * Runs PresetStore against a store in a temporary directory and a data file with three built-in
 * presets. Cached version updates and the user's edits are laid over the data file, custom presets
 * come after, and the visible rest is published as JSON under ExtensionPresets. The tests look at
 * the library in memory and at the stored keys, since a change has to reach both. Some open the
 * same database a second time, from a thread or a forked process, to stand for other programs
 * working on it.
 */
#include "Model/JsonCoding.h"
#include "Platform/Bundle.h"
#include "Presets/PresetStore.h"
#include "Settings/SiteList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <csignal>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vesmara {
namespace {

using Json = nlohmann::json;

// Has to match the first id in kDataFile: the editing tests find that preset by this text.
constexpr const char* kSafariId = "11111111-1111-4111-8111-111111111111";
// Has to match the second id in kDataFile. It is also the key under which the override for that
// preset is written by hand.
constexpr const char* kChromeId = "22222222-2222-4222-8222-222222222222";
constexpr const char* kOtherId = "33333333-3333-4333-8333-333333333333";

// The order matters, since tests take presets()[0], [1] and [2] to be Safari, Chrome and Other
// Browser. The viewport is once given, once blank and once absent. One test joins another entry on
// by skipping the first character, so the text has to begin with the bracket.
const char* kDataFile = R"js([
  {"id":"11111111-1111-4111-8111-111111111111","name":"Safari (iOS)","imageName":"Safari",
   "userAgent":"Mozilla/5.0 (iPhone; CPU iPhone OS %OS_MAJOR%_%OS_MINOR% like Mac OS X) Version/%OS_MAJOR%.%OS_MINOR%",
   "viewport":"Mobile"},
  {"id":"22222222-2222-4222-8222-222222222222","name":"Google Chrome 145 (iOS)","imageName":"Chrome",
   "userAgent":"Mozilla/5.0 (iPhone) CriOS/145.0.7632.41 Mobile","viewport":""},
  {"id":"33333333-3333-4333-8333-333333333333","name":"Other Browser","imageName":"globe","userAgent":"Other/1.0"}
])js";

class PresetStoreTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse. The directories exist before the
    // store opens in one of them, and the store is gone before its directory is.
    test::TemporaryDirectory resources;
    test::TemporaryDirectory storeDir;
    std::unique_ptr<platform::KeyValueStore> defaults = test::openTemporaryStore(storeDir.path());
    platform::Bundle bundle{"test.app", resources.path()};

    // Fixes the system version, so that placeholders give the same text on any machine:
    // %OS_MAJOR%_%OS_MINOR% becomes 18_5. The data file has to be there before a test builds a
    // PresetStore, which reads it on construction.
    void SetUp() override {
        ::setenv("VESMARA_OS_VERSION", "18.5", 1);
        test::writeFile(resources.path() / "Presets.json", kDataFile);
    }
    // The environment belongs to the whole process, so the version would otherwise carry over into
    // later tests.
    void TearDown() override { ::unsetenv("VESMARA_OS_VERSION"); }

    // Gives a null value when nothing has been published; its size is 0 and a loop over it does
    // nothing. Text that is not JSON throws and so fails the test.
    Json published() const {
        auto text = defaults->string("ExtensionPresets");
        return text ? Json::parse(*text) : Json();
    }

    static std::vector<std::string> names(const std::vector<Preset>& presets) {
        std::vector<std::string> result;
        for (const auto& p : presets) result.push_back(p.name);
        return result;
    }

    static std::vector<std::string> publishedNames(const Json& list) {
        std::vector<std::string> result;
        for (const auto& entry : list) result.push_back(entry["name"]);
        return result;
    }

    // Sets no id. The tests rely on each default-made Preset having one of its own, as when two
    // presets of the same name are edited separately.
    Preset custom(const std::string& name, const std::string& userAgent = "Custom/1.0") {
        Preset preset;
        preset.name = name;
        preset.imageName = "star";
        preset.userAgent = userAgent;
        return preset;
    }
};

// Hiding goes by name and affects only what is published: the hidden preset stays in presets(),
// third in the list, but is missing from the published names. A flag stored with the set records
// that this first step is done.
TEST_F(PresetStoreTest, FirstStartHidesEverythingButTheDefaultVisibleNames) {
    PresetStore store(*defaults, bundle);
    EXPECT_EQ(store.hiddenPresetNames(), std::set<std::string>{"Other Browser"});
    EXPECT_TRUE(defaults->boolean("HiddenBuiltInPresetsInitialized"));
    EXPECT_EQ(defaults->stringArray("HiddenBuiltInPresets"), std::vector<std::string>{"Other Browser"});
    EXPECT_EQ(names(store.presets()), (std::vector<std::string>{"Safari (iOS)", "Google Chrome 145 (iOS)", "Other Browser"}));
    EXPECT_EQ(publishedNames(published()), (std::vector<std::string>{"Safari (iOS)", "Google Chrome 145 (iOS)"}));
    for (const auto& preset : store.presets()) EXPECT_TRUE(preset.isBuiltIn);
}

TEST_F(PresetStoreTest, TheDefaultHiddenSetIsWrittenOnlyOnce) {
    { PresetStore first(*defaults, bundle); EXPECT_TRUE(first.unhidePreset("Other Browser").ok()); }
    // The emptied set is stored as an empty array, not removed. That keeps "the user hid nothing"
    // apart from "never set up".
    EXPECT_EQ(defaults->stringArray("HiddenBuiltInPresets"), std::vector<std::string>{});

    PresetStore second(*defaults, bundle);
    EXPECT_TRUE(second.hiddenPresetNames().empty()) << "the stored empty set is not recomputed";
    // With nothing hidden all three built-in presets are published, up from two on a first start.
    EXPECT_EQ(published().size(), 3u);
}

// The flag alone decides whether the default hidden set is worked out. If it is set and the array
// is missing, the set counts as empty and loading doesn't write one.
TEST_F(PresetStoreTest, InitializedWithoutAStoredSetMeansNothingHidden) {
    EXPECT_TRUE(defaults->setBool(true, "HiddenBuiltInPresetsInitialized").ok());
    PresetStore store(*defaults, bundle);
    EXPECT_TRUE(store.hiddenPresetNames().empty());
    EXPECT_EQ(defaults->stringArray("HiddenBuiltInPresets"), std::nullopt) << "nothing is written";
}

// A data file that can't be used costs the built-in presets only. The custom ones still load, and
// the first start still counts as done.
TEST_F(PresetStoreTest, MissingOrBrokenDataFileGivesNoBuiltInPresets) {
    for (const char* content : {"", "not json", R"([{"name":"x"}])"}) {
        // Every round needs a new store, because the flag written in one round would skip the
        // first-start step in the next.
        test::TemporaryDirectory fresh;
        auto store = test::openTemporaryStore(fresh.path());
        // A blank entry stands for a missing file; the others replace its text. The last one is
        // valid JSON but its preset lacks fields, which makes the list unreadable.
        if (*content) test::writeFile(resources.path() / "Presets.json", content);
        else std::filesystem::remove(resources.path() / "Presets.json");
        EXPECT_TRUE(store->setString(json::encodeText(std::vector<Preset>{custom("Mine")}), "CustomPresets").ok());
        PresetStore library(*store, bundle);
        EXPECT_EQ(names(library.presets()), std::vector<std::string>{"Mine"}) << content;
        EXPECT_TRUE(library.hiddenPresetNames().empty()) << content;
        EXPECT_TRUE(store->boolean("HiddenBuiltInPresetsInitialized")) << content;
    }
}

// A setting stores the filled-in user agent and no link to the preset, so the settings to move are
// found by comparing text. The caller has to ask for them to move, and settingsThatWouldFollow
// tells beforehand which they are.
TEST_F(PresetStoreTest, AnEditedCustomPresetTakesItsSettingsAlongOnlyWhenAsked) {
    PresetStore store(*defaults, bundle);
    Preset mine;
    mine.name = "Mine";
    mine.imageName = "globe";
    mine.userAgent = "Mine/1.0 (iPhone OS %OS_MAJOR%)";
    ASSERT_TRUE(store.addPreset(mine).ok());
    // What picking the preset would store: %OS_MAJOR% filled in with the 18 of version 18.5.
    const std::string filled = "Mine/1.0 (iPhone OS 18)";
    ASSERT_TRUE(defaults->setString(filled, "UserAgent").ok());
    // The first site matches the filled-in text exactly. The second has words added by hand and
    // must never be taken for the preset's.
    ASSERT_TRUE(defaults->setString(encodeSiteList({{"a.example.com", filled, std::nullopt},
                                                    {"b.example.com", filled + " by hand", std::nullopt}}),
                                    "SiteSettings").ok());
    // Starts as false so that the checks below can tell which of the two updates turns it on.
    ASSERT_TRUE(defaults->setBool(false, "ShouldExtensionUpdate").ok());

    Preset edited = store.customPresets().front();
    EXPECT_TRUE(store.settingsThatWouldFollow(edited, edited.userAgent).empty()) << "the same user agent moves nothing";
    edited.userAgent = "Mine/2.0 (iPhone OS %OS_MAJOR%)";
    const auto preview = store.settingsThatWouldFollow(store.customPresets().front(), edited.userAgent);
    ASSERT_EQ(preview.size(), 2u);
    // The global setting is listed ahead of the sites.
    EXPECT_TRUE(preview[0].global);
    EXPECT_EQ(preview[1].domain, "a.example.com");

    // Not asked: the preset alone changes.
    ASSERT_TRUE(store.updatePreset(edited).ok());
    // The setting keeps the 1.0 text, although the preset now sends 2.0.
    EXPECT_EQ(defaults->string("UserAgent"), filled);
    EXPECT_FALSE(defaults->boolean("ShouldExtensionUpdate"));

    // Asked: the settings using it follow, in the same change.
    edited.userAgent = "Mine/3.0 (iPhone OS %OS_MAJOR%)";
    // Puts the global setting back in step with the preset as it is stored now. The site is left
    // at 1.0, so only the global setting can follow the next edit.
    ASSERT_TRUE(defaults->setString("Mine/2.0 (iPhone OS 18)", "UserAgent").ok());
    std::vector<settings::FollowedSetting> followed;
    ASSERT_TRUE(store.updatePreset(edited, true, &followed).ok());
    // One setting moves: the global one held the 2.0 text, while a.example.com still holds 1.0.
    ASSERT_EQ(followed.size(), 1u);
    EXPECT_EQ(defaults->string("UserAgent"), "Mine/3.0 (iPhone OS 18)");
    const auto sites = decodeSiteList(defaults->string("SiteSettings").value_or(""));
    ASSERT_TRUE(sites);
    EXPECT_EQ((*sites)[0].userAgent, filled) << "it used the first user agent, not the one edited";
    EXPECT_EQ((*sites)[1].userAgent, filled + " by hand");
    // Moving a setting also turns this flag on, which the update that moved nothing did not do.
    EXPECT_TRUE(defaults->boolean("ShouldExtensionUpdate"));
}

// Cached updates are keyed by the name in the data file, not by the name shown. The preset appears
// as Chrome 147, but its updates are still looked up under Chrome 145.
TEST_F(PresetStoreTest, CachedUpdatesReplaceUserAgentAndRenameByDataFileName) {
    EXPECT_TRUE(defaults->setString(json::encodeText(json::StringMap{
                            {"Google Chrome 145 (iOS)", "Mozilla/5.0 (iPhone) CriOS/147.0.1234.5 Mobile"},
                            {"No Such Preset 1", "ignored"}}),
                        "CachedUserAgentUpdates").ok());
    PresetStore store(*defaults, bundle);
    EXPECT_EQ(store.presets()[1].name, "Google Chrome 147 (iOS)");
    EXPECT_EQ(store.presets()[1].userAgent, "Mozilla/5.0 (iPhone) CriOS/147.0.1234.5 Mobile");
    EXPECT_EQ(store.presets()[1].id.text(), kChromeId);
    EXPECT_FALSE(store.presets()[1].fullVersion);

    // The whole version of an accepted update goes out with the presets.
    EXPECT_TRUE(defaults->setString(R"j({"Google Chrome 145 (iOS)":"147.0.1234.5"})j", "CachedFullVersions").ok());
    // Cached values are taken in when the library loads, so the change made in the store needs a
    // reload to show.
    EXPECT_TRUE(store.reloadPresets().ok());
    EXPECT_EQ(store.presets()[1].fullVersion, "147.0.1234.5");
    // Stays false if the entry is absent as well as if it has another version, so the check below
    // covers both.
    bool found = false;
    for (const auto& entry : published())
        if (entry["name"] == "Google Chrome 147 (iOS)") found = entry.value("fullVersion", "") == "147.0.1234.5";
    EXPECT_TRUE(found) << published().dump();

    // Unreadable caches count as no updates.
    EXPECT_TRUE(defaults->setString("{broken", "CachedUserAgentUpdates").ok());
    EXPECT_TRUE(store.reloadPresets().ok());
    // Back to the name in the data file: the version shown before the cache broke is not
    // remembered.
    EXPECT_EQ(store.presets()[1].name, "Google Chrome 145 (iOS)");
}

// The hidden set holds names, and an update can change a name. The set still says Chrome 144 while
// the preset is now called Chrome 146, so the two no longer match and the preset is visible. The
// stored set is left as it was.
TEST_F(PresetStoreTest, AHiddenPresetRenamedByAnUpdateIsListedAgain) {
    test::writeFile(resources.path() / "Presets.json", R"js([
      {"name":"Google Chrome 144 (Android)","imageName":"Chrome","userAgent":"Chrome/144.0.0.0 Mobile"}])js");
    PresetStore store(*defaults, bundle);
    ASSERT_EQ(store.hiddenPresetNames(), std::set<std::string>{"Google Chrome 144 (Android)"});
    EXPECT_TRUE(store.visibleBuiltInPresets().empty());

    EXPECT_TRUE(defaults->setString(R"js({"Google Chrome 144 (Android)":"Chrome\/146.0.0.0 Mobile"})js", "CachedUserAgentUpdates").ok());
    EXPECT_TRUE(store.reloadPresets().ok());
    EXPECT_EQ(names(store.visibleBuiltInPresets()), std::vector<std::string>{"Google Chrome 146 (Android)"});
    EXPECT_EQ(store.hiddenPresetNames(), std::set<std::string>{"Google Chrome 144 (Android)"});
}

// The name decides which token of the user agent gives the version, and only the major number is
// used. Names of other browsers stay as they are.
TEST(VersionedName, RulesInOrder) {
    struct Case {
        const char* name;
        const char* userAgent;
        const char* expected;
    };
    const Case cases[] = {
        {"Google Chrome 145 (iOS)", "CriOS/147.0.1234.5", "Google Chrome 147 (iOS)"},
        {"Google Chrome 145 (macOS)", "CriOS/147.0 Chrome/146.0.0.0", "Google Chrome 146 (macOS)"},
        {"Google Chrome 145 (iOS)", "Chrome/150.0 no ios token", "Google Chrome 150 (iOS)"},
        {"Microsoft Edge 144 (iOS)", "EdgiOS/146.1 Edg/1", "Microsoft Edge 146 (iOS)"},
        {"Microsoft Edge 144 (Android)", "Chrome/146 EdgA/146.0.1", "Microsoft Edge 146 (Android)"},
        {"Microsoft Edge 144 (macOS)", "Edg/145.0 EdgA/99", "Microsoft Edge 145 (macOS)"},
        {"Microsoft EdgeHTML 18 (Windows)", "Edge/18.1 Edg/144", "Microsoft EdgeHTML 18 (Windows)"},
        {"Google App 400 (iOS)", "CriOS/1 GSA/405.0.1 Chrome/2", "Google App 405 (iOS)"},
        {"Google Chrome 1 to 2 (macOS)", "Chrome/146.0", "Google Chrome 146 to 146 (macOS)"},
        {"Google Chrome (macOS)", "Chrome/146.0", "Google Chrome (macOS)"},
        {"Safari 18 (iOS)", "Version/19 CriOS/150", "Safari 18 (iOS)"},
        {"Google Chrome 145 (iOS)", "no version here", "Google Chrome 145 (iOS)"},
        {"google chrome 1 (iOS)", "CriOS/150", "google chrome 1 (iOS)"},
    };
    for (const auto& c : cases) EXPECT_EQ(versionedName(c.name, c.userAgent), c.expected) << c.name << " / " << c.userAgent;
}

TEST(FillPlaceholders, ReplacesEveryOccurrenceLiterally) {
    const platform::OsVersion version{18, 5, 0};
    EXPECT_EQ(fillPlaceholders("OS %OS_MAJOR%_%OS_MINOR% v%OS_MAJOR%.%OS_MINOR%.%OS_PATCH%", version), "OS 18_5 v18.5.0");
    // Placeholders count only in capitals and with both percent signs. In %OS_MAJOR%% the first
    // part becomes 18 and the last sign stays.
    EXPECT_EQ(fillPlaceholders("%os_major% %OS_MAJOR %OS_MAJOR%%", version), "%os_major% %OS_MAJOR 18%");
    EXPECT_EQ(fillPlaceholders("plain", version), "plain");

    ::setenv("VESMARA_OS_VERSION", "26.1.2", 1);
    // Without a version argument the system version is looked up on every call. A remembered one
    // would fail here or at the next check.
    EXPECT_EQ(fillPlaceholders("%OS_MAJOR%.%OS_MINOR%.%OS_PATCH%"), "26.1.2") << "read afresh";
    ::setenv("VESMARA_OS_VERSION", "19.0", 1);
    // The missing third number counts as 0.
    EXPECT_EQ(fillPlaceholders("%OS_MAJOR%.%OS_MINOR%.%OS_PATCH%"), "19.0.0");
    ::unsetenv("VESMARA_OS_VERSION");
}

// The preset a stored user agent came from: by the text as picking stores
// it (placeholders filled in), the first of equal ones, never for "".
TEST(PresetSending, FindsThePresetByItsFilledInUserAgent) {
    const platform::OsVersion version{18, 5, 0};
    auto preset = [](const char* name, const char* userAgent) {
        Preset p;
        p.name = name;
        p.userAgent = userAgent;
        return p;
    };
    // The last two send the same text, so looking up Plain/1 has to give the first of them.
    const std::vector<Preset> presets{preset("Default", ""), preset("Mobile", "iPhone OS %OS_MAJOR%_%OS_MINOR%"),
                                      preset("Plain", "Plain/1"), preset("Plain again", "Plain/1")};
    struct Case {
        const char* userAgent;
        const char* expected;  // nullptr: no preset
    };
    const Case cases[] = {
        {"iPhone OS 18_5", "Mobile"},
        {"iPhone OS %OS_MAJOR%_%OS_MINOR%", nullptr},  // as written is not as sent
        {"iPhone OS 18_5 ", nullptr},
        {"Plain/1", "Plain"},
        {"plain/1", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const Preset* found = presetSending(presets, c.userAgent, version);
        // No match is turned into the same word on both sides, so one comparison covers found and
        // not found.
        EXPECT_EQ(found ? found->name : "(none)", c.expected ? c.expected : "(none)") << c.userAgent;
    }
}

TEST_F(PresetStoreTest, PublishedListFormat) {
    // Marking the set-up as done keeps the first start from working out its own hidden set, so the
    // one stored on the next line is used: Chrome hidden, Other Browser visible.
    EXPECT_TRUE(defaults->setBool(true, "HiddenBuiltInPresetsInitialized").ok());
    EXPECT_TRUE(defaults->setStringArray({"Google Chrome 145 (iOS)"}, "HiddenBuiltInPresets").ok());
    PresetStore store(*defaults, bundle);
    Preset mine = custom("Mine", "A/1 (%OS_PATCH%)");
    mine.viewport = Viewport::tablet;
    EXPECT_TRUE(store.addPreset(mine).ok());

    const auto text = *defaults->string("ExtensionPresets");
    // Has to be checked in the raw text, because parsing turns the escaped slash back into a plain
    // one.
    EXPECT_NE(text.find(R"(Mozilla\/5.0)"), std::string::npos) << "slashes are escaped";
    const Json list = Json::parse(text);
    EXPECT_EQ(publishedNames(list), (std::vector<std::string>{"Safari (iOS)", "Other Browser", "Mine"}));
    // Comparing the whole object also pins what is left out: a published entry has neither the id
    // nor whether the preset is built in.
    EXPECT_EQ(list[0], Json::parse(R"js({"name":"Safari (iOS)","imageName":"Safari","viewport":"Mobile",
        "userAgent":"Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X) Version/18.5"})js"));
    EXPECT_FALSE(list[1].contains("viewport"));
    EXPECT_EQ(list[2]["viewport"], "Tablet");
    // Version 18.5 has no third number, so %OS_PATCH% becomes 0.
    EXPECT_EQ(list[2]["userAgent"], "A/1 (0)");

    // A viewport of none is published like an absent one.
    EXPECT_TRUE(store.unhidePreset("Google Chrome 145 (iOS)").ok());
    // Once visible again, Chrome is back at index 1, since built-in presets keep the order of the
    // data file. Its viewport there is blank.
    EXPECT_FALSE(published()[1].contains("viewport"));

    // An empty library publishes an empty array.
    test::writeFile(resources.path() / "Presets.json", "[]");
    // Empties the list in memory; the save then stores and publishes it. The data file is emptied
    // too, so it can't bring presets back.
    store.setPresets({});
    EXPECT_TRUE(store.saveCustomPresets().ok());
    EXPECT_EQ(defaults->string("ExtensionPresets"), "[]");
}

// The first library is gone before the second one loads, so what the second shows comes from the
// store.
TEST_F(PresetStoreTest, CustomPresetsPersistInOrderAfterBuiltInOnes) {
    {
        PresetStore store(*defaults, bundle);
        Preset flagged = custom("Second");
        // The flag comes from the caller and must not be believed: a custom preset marked as
        // built-in would end up in the wrong half of the list.
        flagged.isBuiltIn = true;
        EXPECT_TRUE(store.addPreset(custom("First")).ok());
        EXPECT_TRUE(store.addPreset(flagged).ok());
        EXPECT_FALSE(store.presets().back().isBuiltIn) << "added presets are always custom";
    }
    PresetStore store(*defaults, bundle);
    EXPECT_EQ(names(store.customPresets()), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(names(store.presets()).back(), "Second");
    EXPECT_EQ(store.builtInPresets().size(), 3u);
}

// Loading treats an unreadable list as empty but leaves its text in the store. Only a change that
// writes the key replaces it, and the old text is copied to a file first.
TEST_F(PresetStoreTest, UnreadableCustomPresetsAreKeptUntilTheNextSave) {
    EXPECT_TRUE(defaults->setString(R"([{"name":"broken"}])", "CustomPresets").ok());
    PresetStore store(*defaults, bundle);
    EXPECT_TRUE(store.customPresets().empty());
    EXPECT_EQ(defaults->string("CustomPresets"), R"([{"name":"broken"}])");
    EXPECT_TRUE(store.addPreset(custom("New")).ok());
    ASSERT_FALSE(store.keptCopy().empty()) << "the unreadable text is kept before it is replaced";
    EXPECT_EQ(test::readFile(store.keptCopy()), R"([{"name":"broken"}])");
    auto stored = json::decodePresets(*defaults->string("CustomPresets"));
    ASSERT_TRUE(stored);
    // The broken entry is not carried over: the new list starts from nothing.
    EXPECT_EQ(names(*stored), std::vector<std::string>{"New"});
}

// Whatever of the library is stored in a form this program cannot read
// (text that does not read, or a value of another type, written by a
// newer version or another program) is kept beside the store by the
// change that replaces it, and the library says which.
TEST_F(PresetStoreTest, StoredDataThatDoesNotReadIsKeptBeforeAChangeReplacesIt) {
    using Change = std::function<bool(PresetStore&)>;  // whether the change landed
    // Each of these three changes rewrites one of the keys tested below. Only such a change may
    // replace the unreadable value, and so has to keep it.
    const Change addCustom = [&](PresetStore& store) { return store.addPreset(custom("New")).ok(); };
    const Change hide = [](PresetStore& store) { return store.hidePreset(store.presets()[0]).ok(); };
    const Change editBuiltIn = [](PresetStore& store) {
        Preset edited = store.presets()[0];
        edited.userAgent = "Edited/1.0";
        return store.updatePreset(edited).ok();
    };
    const std::string customList = R"([{"id":"44444444-4444-4444-8444-444444444444","name":"Theirs",)"
                                   R"("imageName":"star","userAgent":"T/1"}])";
    // An override for Chrome that would rename it to Theirs if it were read. The check on
    // presets()[1] below shows that it wasn't.
    std::string overrides = R"({")";  // appended: GCC 12 -O3 -Wrestrict false positive on operator+
    overrides += kChromeId;
    overrides += R"(":{"name":"Theirs","imageName":"star","userAgent":"T/1"}})";
    const struct {
        const char* key;
        // Goes into the statement as written, so a text type brings its own quotes, while 7 is a
        // bare number.
        const char* type;  // SQL
        std::string value;
        // Four rows hold text that would read, under a type the key doesn't use. The other two
        // have the right type but text that breaks off.
        Change change;
    } cases[] = {
        {"CustomPresets", "'array'", customList, addCustom},
        {"CustomPresets", "7", customList, addCustom},
        {"HiddenBuiltInPresets", "'string'", R"(["Other Browser"])", hide},
        {"HiddenBuiltInPresets", "'array'", R"(["Other Browser",)", hide},
        {"BuiltInPresetOverrides", "'json'", overrides, editBuiltIn},
        {"BuiltInPresetOverrides", "'string'", "{broken", editBuiltIn},
    };
    for (const auto& c : cases) {
        std::string trace = c.key;
        trace += " of type ";
        trace += c.type;
        SCOPED_TRACE(trace);
        // Clears what the round before stored, so that an earlier custom preset or override can't
        // affect the counts and names checked here.
        for (const char* key : {"CustomPresets", "HiddenBuiltInPresets", "BuiltInPresetOverrides"})
            ASSERT_TRUE(defaults->remove(key).ok());
        { PresetStore first(*defaults, bundle); }  // the first start's hidden set
        std::string literal = "'";  // none of the values holds a quote
        literal += c.value;
        literal += "'";
        test::writeForeignRow(defaults->location(), c.key, c.type, literal);

        PresetStore store(*defaults, bundle);
        EXPECT_EQ(store.customPresets().size(), 0u) << "nothing of it is read";
        EXPECT_EQ(store.presets()[1].name, "Google Chrome 145 (iOS)");
        ASSERT_TRUE(c.change(store));
        ASSERT_FALSE(store.keptCopy().empty());
        // Tells which part of the library was replaced, so that a caller can name it to the user.
        EXPECT_EQ(store.keptCopyKey(), c.key);
        EXPECT_EQ(store.keptCopy().parent_path(), defaults->location().parent_path());
        // The copy holds the stored text exactly, without any repair.
        EXPECT_EQ(test::readFile(store.keptCopy()), c.value);
        const auto now = defaults->stored(c.key);
        ASSERT_TRUE(now);
        // The key has its usual type again: a list of strings for the hidden names, plain text for
        // the other two.
        EXPECT_EQ(now->type, std::string(c.key) == "HiddenBuiltInPresets" ? "array" : "string") << "the change landed";

        // This second change finds only readable data to replace. The path to the kept copy speaks
        // for the latest change, so it is empty afterwards.
        ASSERT_TRUE(store.addPreset(custom("Next")).ok());
        EXPECT_TRUE(store.keptCopy().empty()) << "told once: it reads again";
    }
}

// A restore names the preset that used to follow, by its id and not by an index. An index would
// point to the wrong place once other presets had come or gone.
TEST_F(PresetStoreTest, ARemovedCustomPresetIsRestoredWhereItWas) {
    PresetStore store(*defaults, bundle);
    for (const char* name : {"A", "B", "C"}) ASSERT_TRUE(store.addPreset(custom(name)).ok());
    // A copy taken while all three exist. Its ids are used in every round, since a restored preset
    // keeps the id it had.
    const auto kept = store.customPresets();
    const auto publishedCount = published().size();

    struct Case {
        std::size_t removed;                  // position in A, B, C
        std::optional<std::size_t> before;    // position the restore names, none for the end
        bool beforeAlsoGone;
        std::vector<std::string> restored;
    };
    // In the last row A and B are both removed. When A comes back, the B it should precede is not
    // there, so it goes to the end and the list is C, A.
    const Case cases[] = {
        {1, 2, false, {"A", "B", "C"}},
        {0, 1, false, {"A", "B", "C"}},
        {2, std::nullopt, false, {"A", "B", "C"}},
        {0, 1, true, {"C", "A"}},  // the one it stood before went too: at the end
    };
    for (const auto& c : cases) {
        std::set<Uuid> gone{kept[c.removed].id};
        if (c.beforeAlsoGone) gone.insert(kept[*c.before].id);
        ASSERT_TRUE(store.removeCustomPresets(gone).ok());
        std::optional<Uuid> before;
        if (c.before) before = kept[*c.before].id;
        ASSERT_TRUE(store.restoreCustomPreset(kept[c.removed], before).ok());
        EXPECT_EQ(names(store.customPresets()), c.restored) << "removed " << c.removed;
        // Stored and published as well as shown.
        EXPECT_EQ(names(*json::decodePresets(*defaults->string("CustomPresets"))), c.restored);
        // Two visible built-in presets and three custom ones make 5. After a full restore the
        // count is 5 - 3 + 3 = 5, and in the last case 5 - 3 + 2 = 4.
        EXPECT_EQ(published().size(), publishedCount - 3 + c.restored.size());
        // Restoring twice changes nothing.
        ASSERT_TRUE(store.restoreCustomPreset(kept[c.removed], before).ok());
        // A preset whose id is already in the list is not inserted again, so a repeated undo does
        // no harm.
        EXPECT_EQ(names(store.customPresets()), c.restored);
        // Back to A, B, C for the next case.
        std::set<Uuid> all;
        for (const auto& p : kept) all.insert(p.id);
        // Some of these ids may already be gone, as B is after the last case. Removing an id that
        // isn't there is still a success.
        ASSERT_TRUE(store.removeCustomPresets(all).ok());
        // Without a following preset each one goes to the end, so this order gives A, B, C again.
        for (const auto& p : kept) ASSERT_TRUE(store.restoreCustomPreset(p, std::nullopt).ok());
    }
}

// A child process adds presets without pause until it is killed at an arbitrary moment. Whatever
// is left in the store has to agree with itself: each stored custom preset is published, and no
// other one is. Storing the two keys in separate steps would fail here sooner or later.
TEST_F(PresetStoreTest, AWriterKilledAtAnyPointLeavesEveryChangeWholeOrAbsent) {
    const auto database = storeDir.path() / "defaults.sqlite3";
    { PresetStore first(*defaults, bundle); }
    // The fixed seed repeats the same waiting times. Where the writer is at that moment still
    // varies from run to run.
    std::mt19937 random(20261216);
    for (int round = 0; round < 6; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child opens a connection of its own, because an SQLite connection must not be
            // carried across a fork. The inherited one is left alone.
            auto opened = platform::openStoreAt(database);
            // _exit leaves at once, without running the parent's exit handlers or destructors a
            // second time in the child.
            if (!opened.store) ::_exit(2);
            PresetStore library(*opened.store, bundle);
            // Ends only by the kill or by a failed add. The round and the counter keep names
            // unique, since a repeated name would be refused and end the writer early.
            for (int i = 0;; ++i)
                if (!library.addPreset(custom("P" + std::to_string(round) + "-" + std::to_string(i)))) ::_exit(3);
        }
        // Once the writer is under way (however loaded the machine), stop it
        // at a random moment.
        for (int waited = 0; waited < 10000; waited += 5) {
            auto watching = platform::openStoreAt(database);
            const auto text = watching.store ? watching.store->string("CustomPresets") : std::nullopt;
            // Presets of earlier rounds are still stored, so the search includes the round number.
            // The leading quote ties it to the start of a JSON string.
            if (text && text->find("\"P" + std::to_string(round) + "-") != std::string::npos) break;
            ::usleep(5000);
        }
        ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(1, 60)(random)) * 1000);
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure that it is gone before the database is looked at, and
        // leaves no dead process behind.
        int status = 0;
        ::waitpid(child, &status, 0);
        // An exit with 2 or 3 would also end the child, but would mean that it failed to open the
        // store or to add a preset.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ran until it was killed";

        // Every custom preset stored is in the published list and the other
        // way round: the list and what it publishes went in together.
        auto reopened = platform::openStoreAt(database);
        ASSERT_TRUE(reopened.store) << reopened.error;
        const auto stored = json::decodePresets(reopened.store->string("CustomPresets").value_or("[]"));
        ASSERT_TRUE(stored) << "round " << round;
        std::set<std::string> storedNames, publishedNames;
        for (const auto& preset : *stored) storedNames.insert(preset.name);
        // Built-in presets are published too. None of the visible ones begins with P, so the first
        // letter is enough to pick out the writer's.
        for (const auto& entry : Json::parse(reopened.store->string("ExtensionPresets").value_or("[]")))
            if (entry["name"].get<std::string>().rfind("P", 0) == 0) publishedNames.insert(entry["name"]);
        EXPECT_EQ(storedNames, publishedNames) << "round " << round;
        // Without this, two empty sets would pass as equal.
        EXPECT_GT(storedNames.size(), 0u);
    }
}

// Two libraries write the same keys at the same time. Each change therefore has to start from what
// is stored at that moment. Writing back the list a library has in memory would wipe out what the
// other had added.
TEST_F(PresetStoreTest, ProgramsAddingAtOnceLoseNothing) {
    // Two libraries on connections of their own, as two programs have.
    constexpr int perWriter = 25;
    auto writer = [&](const std::string& prefix) {
        // Opened inside the thread, so neither the connection nor the library is shared between
        // the two.
        auto opened = platform::openStoreAt(storeDir.path() / "defaults.sqlite3");
        ASSERT_TRUE(opened.store);
        PresetStore library(*opened.store, bundle);
        for (int i = 0; i < perWriter; ++i) ASSERT_TRUE(library.addPreset(custom(prefix + std::to_string(i))).ok());
        // The preset passed in belongs to no library; its name still goes into the hidden set.
        // That puts the set to the same test as the list.
        ASSERT_TRUE(library.hidePreset(custom(prefix + "hidden")).ok());
    };
    std::thread a(writer, "a"), b(writer, "b");
    a.join();
    b.join();
    PresetStore library(*defaults, bundle);
    // 25 from each writer, so 50. A lower number would mean that one writer had replaced the
    // other's list.
    EXPECT_EQ(library.customPresets().size(), 2u * perWriter);
    EXPECT_TRUE(library.hiddenPresetNames().contains("ahidden") && library.hiddenPresetNames().contains("bhidden"));
}

// An id that no preset has, built-in or custom, is not an error: the call succeeds but stores,
// publishes and reports nothing. A caller can't tell this from the status.
TEST_F(PresetStoreTest, UpdateOfAnUnknownIdDoesNothing) {
    PresetStore store(*defaults, bundle);
    // The list was published when the library was built. Removing it first makes any new
    // publishing visible.
    EXPECT_TRUE(defaults->remove("ExtensionPresets").ok());
    int notified = 0;
    store.observePresets([&] { ++notified; });
    EXPECT_TRUE(store.updatePreset(custom("Stranger")).ok());
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(defaults->string("ExtensionPresets"), std::nullopt) << "nothing is published";
    EXPECT_EQ(defaults->string("BuiltInPresetOverrides"), std::nullopt);
    EXPECT_EQ(defaults->string("CustomPresets"), std::nullopt);
}

TEST_F(PresetStoreTest, EditedBuiltInPresetSurvivesAReload) {
    {
        PresetStore store(*defaults, bundle);
        // A copy that keeps the id, which is how updatePreset finds the preset once its name has
        // changed.
        Preset edited = store.presets()[0];
        edited.name = "My Safari";
        edited.userAgent = "Edited/1.0";
        edited.viewport = Viewport::desktop;
        EXPECT_TRUE(store.updatePreset(edited).ok());
        EXPECT_EQ(store.presets()[0].name, "My Safari");
    }
    // Edits to built-in presets are stored apart from the data file, as a map from id to preset.
    auto overrides = json::decodePresetMap(*defaults->string("BuiltInPresetOverrides"));
    ASSERT_TRUE(overrides);
    EXPECT_EQ(overrides->count(kSafariId), 1u) << "keyed by the upper-case id";

    PresetStore store(*defaults, bundle);
    const Preset& safari = store.presets()[0];
    EXPECT_EQ(safari.name, "My Safari");
    EXPECT_EQ(safari.userAgent, "Edited/1.0");
    EXPECT_EQ(safari.viewport, Viewport::desktop);
    // The edit changes what the preset shows, not what it is: it keeps its id and its place, and
    // stays built-in.
    EXPECT_TRUE(safari.isBuiltIn);
    EXPECT_EQ(safari.id.text(), kSafariId);
    // Still three, so the edit replaced the entry and wasn't added as a custom preset.
    EXPECT_EQ(store.presets().size(), 3u);
}

// An edited built-in preset goes on following version updates as long as its user agent wasn't the
// part that was edited. Once the user writes one, it stays as written.
TEST_F(PresetStoreTest, EditsAndVersionUpdatesMeet) {
    const std::string cached = "Mozilla/5.0 (iPhone) CriOS/147.0.1.2 Mobile";
    EXPECT_TRUE(defaults->setString(json::encodeText(json::StringMap{{"Google Chrome 145 (iOS)", cached}}), "CachedUserAgentUpdates").ok());
    {
        // Only the icon changes: the user agent keeps following updates.
        PresetStore store(*defaults, bundle);
        // This copy also carries the name and user agent of version 147. updatePreset has to see
        // that both are just what was shown, or the icon change would freeze them there.
        Preset iconOnly = store.presets()[1];
        ASSERT_EQ(iconOnly.name, "Google Chrome 147 (iOS)");
        iconOnly.imageName = "globe";
        EXPECT_TRUE(store.updatePreset(iconOnly).ok());
    }
    const std::string newer = "Mozilla/5.0 (iPhone) CriOS/148.0.0.1 Mobile";
    EXPECT_TRUE(defaults->setString(json::encodeText(json::StringMap{{"Google Chrome 145 (iOS)", newer}}), "CachedUserAgentUpdates").ok());
    {
        PresetStore store(*defaults, bundle);
        EXPECT_EQ(store.presets()[1].imageName, "globe");
        EXPECT_EQ(store.presets()[1].userAgent, newer);
        // The name moves on as well, although the preset that was saved said 147.
        EXPECT_EQ(store.presets()[1].name, "Google Chrome 148 (iOS)");

        // The user writes a user agent of their own: updates leave it alone.
        Preset pinned = store.presets()[1];
        // Lower than the cached 148, which is still stored when the library loads again below. The
        // user's own text wins over it.
        pinned.userAgent = "Mozilla/5.0 (iPhone) CriOS/140.0.0.0 Mobile";
        pinned.name = "Pinned Chrome 140 (iOS)";
        EXPECT_TRUE(store.updatePreset(pinned).ok());
    }
    PresetStore store(*defaults, bundle);
    EXPECT_EQ(store.presets()[1].userAgent, "Mozilla/5.0 (iPhone) CriOS/140.0.0.0 Mobile");
    EXPECT_EQ(store.presets()[1].name, "Pinned Chrome 140 (iOS)");
}

TEST_F(PresetStoreTest, OverrideForACustomPresetIdIsIgnoredAndHiddenCustomNamesChangeNothing) {
    PresetStore store(*defaults, bundle);
    EXPECT_TRUE(store.addPreset(custom("Mine")).ok());
    const auto before = published();
    // The name goes into the hidden set, but the set is applied to built-in presets only. The
    // custom preset stays in the published list.
    EXPECT_TRUE(store.hidePreset(store.customPresets()[0]).ok());
    EXPECT_TRUE(store.hiddenPresetNames().contains("Mine"));
    EXPECT_EQ(published(), before);
}

TEST_F(PresetStoreTest, ObserversSeeEveryListChangeAndOnlyRealHiddenSetChanges) {
    PresetStore store(*defaults, bundle);
    int presetsChanged = 0, hiddenChanged = 0;
    store.observePresets([&] { ++presetsChanged; });
    // The id returned here is needed later to remove the observer.
    const auto id = store.observeHiddenPresetNames([&] { ++hiddenChanged; });

    // An observer of the list is told of every set and every reload, even if the contents are
    // equal: two calls, two notices.
    store.setPresets(store.presets());
    EXPECT_TRUE(store.reloadPresets().ok());
    EXPECT_EQ(presetsChanged, 2);

    // Observers of the hidden set are told only when the set becomes different. Neither storing an
    // equal set nor hiding a hidden name counts.
    store.setHiddenPresetNames(store.hiddenPresetNames());
    EXPECT_TRUE(store.hidePreset(store.presets()[2]).ok());  // already hidden
    EXPECT_EQ(hiddenChanged, 0);
    EXPECT_TRUE(store.unhidePreset("Other Browser").ok());
    EXPECT_TRUE(store.unhidePreset("Other Browser").ok());
    // One notice from two calls: the second finds the name already gone from the set.
    EXPECT_EQ(hiddenChanged, 1);

    store.removeObserver(id);
    // This does change the set, so the count would go to 2 if the observer were still there.
    EXPECT_TRUE(store.hidePreset(store.presets()[0]).ok());
    EXPECT_EQ(hiddenChanged, 1);
}

// --- What the user may add and edit -----------------------------------------

TEST(PresetNames, AreTrimmedAndComparedWithoutCase) {
    struct Case {
        const char* name;
        const char* trimmed;
        // With nullptr the key is not checked.
        const char* key;
    };
    // Trimming keeps the spelling for display, while the key is used to compare. Full folding can
    // change the length, as the German sharp s becomes ss. Some literals are split in two, since a
    // hex escape would otherwise take in a following letter such as e.
    const Case cases[] = {
        {"Safari (iOS)", "Safari (iOS)", "safari (ios)"},
        {"  SAFARI (IOS)\t", "SAFARI (IOS)", "safari (ios)"},
        {"\xC2\xA0" "Mine" "\xE3\x80\x80", "Mine", "mine"},        // no-break space, ideographic space
        {"Stra\xC3\x9F" "e", "Stra\xC3\x9F" "e", "strasse"},       // full case folding
        {"\xC3\x84pfel", "\xC3\x84pfel", "\xC3\xA4pfel"},
        {"   ", "", ""},
        {"", "", ""},
        {"a \xFF ", "a \xFF", nullptr},                           // bytes that are no UTF-8 stay as given
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimmedPresetName(c.name), c.trimmed) << c.name;
        if (c.key) {
            EXPECT_EQ(presetNameKey(c.name), c.key) << c.name;
        }
    }
}

// Names are compared by their folded key against all presets, whether built-in, hidden or custom.
// A refused preset leaves the stored and the published list untouched.
TEST_F(PresetStoreTest, AddedPresetsHaveAUserAgentAndANameNoOtherPresetHas) {
    using Status = PresetResult::Status;
    PresetStore store(*defaults, bundle);
    // Needed for the row below that shows a hidden name to be taken.
    ASSERT_TRUE(store.hiddenPresetNames().contains("Other Browser"));
    ASSERT_TRUE(store.addPreset(custom("Mine")).ok());
    ASSERT_TRUE(store.addPreset(custom("Stra\xC3\x9F" "e")).ok());
    struct Case {
        const char* name;
        const char* userAgent;
        Status status;
        // For a name already taken this is the holder's name as stored, not as typed: MINE is
        // answered with Mine.
        const char* reason;
    };
    const Case cases[] = {
        {"", "A/1", Status::emptyName, ""},
        {" \t", "A/1", Status::emptyName, ""},
        {"No Agent", "", Status::emptyUserAgent, ""},
        {"Two Lines", "A/1\nB/2", Status::invalidUserAgent, "a line break"},
        {"Safari (iOS)", "A/1", Status::duplicateName, "Safari (iOS)"},       // a built-in name
        {"safari (IOS)", "A/1", Status::duplicateName, "Safari (iOS)"},
        {"  Safari (iOS) ", "A/1", Status::duplicateName, "Safari (iOS)"},
        {"Other Browser", "A/1", Status::duplicateName, "Other Browser"},     // hidden, still taken
        {"MINE", "A/1", Status::duplicateName, "Mine"},                       // a custom name
        {"STRASSE", "A/1", Status::duplicateName, "Stra\xC3\x9F" "e"},
    };
    // Both texts are kept to compare against after every refusal, which would show even a rewrite
    // in another order.
    const auto custom0 = defaults->string("CustomPresets");
    const auto published0 = defaults->string("ExtensionPresets");
    for (const auto& c : cases) {
        const auto result = store.addPreset(custom(c.name, c.userAgent));
        EXPECT_EQ(result.status(), c.status) << c.name;
        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.reason(), c.reason) << c.name;
        EXPECT_EQ(defaults->string("CustomPresets"), custom0) << c.name << ": nothing is written";
        EXPECT_EQ(defaults->string("ExtensionPresets"), published0) << c.name;
    }
    EXPECT_EQ(names(store.customPresets()), (std::vector<std::string>{"Mine", "Stra\xC3\x9F" "e"}));

    // Taken names are looked up in what is stored now: another program's
    // preset counts before this library has seen it.
    {
        // Stands for another program. The first library gets no refresh afterwards, so it can know
        // the name only by reading the store during the add.
        auto opened = platform::openStoreAt(storeDir.path() / "defaults.sqlite3");
        ASSERT_TRUE(opened.store);
        PresetStore other(*opened.store, bundle);
        ASSERT_TRUE(other.addPreset(custom("Theirs")).ok());
    }
    EXPECT_EQ(store.addPreset(custom("theirs")).status(), Status::duplicateName);

    // The name is stored trimmed.
    ASSERT_TRUE(store.addPreset(custom("  Spaced  ")).ok());
    // Trimming happens on storing as well as on comparing, so blanks around a name never reach the
    // list.
    EXPECT_EQ(store.customPresets().back().name, "Spaced");
}

// A preset is held only to the rules its edit touches. What was already so, such as a shared name
// or a missing user agent, may stay; the edit may not bring in a new conflict.
TEST_F(PresetStoreTest, EditsKeepTheRulesAndPresetsThatAlreadyShareANameStayEditable) {
    using Status = PresetResult::Status;
    // The data file's default preset has no user agent; two stored custom
    // presets share a name (written before the rule, or by another tool).
    test::writeFile(resources.path() / "Presets.json", std::string(R"js([
      {"id":"44444444-4444-4444-8444-444444444444","name":"Default (Don't Change)","imageName":"Safari","userAgent":""},)js") +
                                                                   (kDataFile + 1));
    // Written straight to the store, because addPreset would refuse the second one.
    Preset twinA = custom("Twin", "Twin/1"), twinB = custom("Twin", "Twin/2");
    ASSERT_TRUE(defaults->setString(json::encodeText(std::vector<Preset>{twinA, twinB}), "CustomPresets").ok());
    PresetStore store(*defaults, bundle);
    ASSERT_EQ(names(store.customPresets()), (std::vector<std::string>{"Twin", "Twin"})) << "both still load";

    // Looks up by id, since the added default preset moves the others down by one. The table below
    // is built before any edit, so its presets are copies from the starting state.
    auto preset = [&](const char* id) {
        for (const auto& p : store.presets())
            if (p.id.text() == id) return p;
        ADD_FAILURE() << id;
        return Preset();
    };
    // nullptr leaves a field as it is, while a blank text does replace it.
    auto edited = [](Preset p, const char* name, const char* userAgent) {
        if (name) p.name = name;
        if (userAgent) p.userAgent = userAgent;
        return p;
    };
    struct Case {
        const char* what;
        Preset preset;
        Status status;
    };
    // The rows build on each other and can't be reordered. The second twin becomes Twin Two, which
    // is why a later row finds that name taken. Changing a name only in case or outer blanks keeps
    // its key, so "twin " is accepted for a preset called Twin even though the other twin has that
    // key too.
    const Case cases[] = {
        {"a custom preset renamed to a built-in name", edited(twinA, "Safari (iOS)", nullptr), Status::duplicateName},
        {"a custom preset renamed to the other's name", edited(twinA, "twin ", nullptr), Status::ok},
        {"a custom preset left without a user agent", edited(twinA, nullptr, ""), Status::emptyUserAgent},
        {"a custom preset's user agent over two lines", edited(twinB, nullptr, "A\r\n"), Status::invalidUserAgent},
        {"a name of its own", edited(twinB, "Twin Two", nullptr), Status::ok},
        {"a built-in preset renamed to a custom name", edited(preset(kSafariId), "Twin Two", nullptr),
         Status::duplicateName},
        {"a built-in preset renamed to a hidden one's", edited(preset(kSafariId), "OTHER BROWSER", nullptr),
         Status::duplicateName},
        {"a built-in preset left without a user agent", edited(preset(kSafariId), nullptr, ""), Status::emptyUserAgent},
        {"a built-in preset given a new case", edited(preset(kSafariId), "SAFARI (iOS)", nullptr), Status::ok},
        {"the default preset, still without one", edited(preset("44444444-4444-4444-8444-444444444444"), "Default",
                                                          nullptr),
         Status::ok},
        {"a built-in name given back by the one that took it", edited(preset(kSafariId), "Safari (iOS)", nullptr),
         Status::ok},
    };
    for (const auto& c : cases) {
        // Taken anew for each row, since accepted edits change both keys.
        const auto stored = defaults->string("CustomPresets");
        const auto overrides = defaults->string("BuiltInPresetOverrides");
        const auto result = store.updatePreset(c.preset);
        EXPECT_EQ(result.status(), c.status) << c.what;
        if (result.ok()) {
            // Compares with the trimmed form, as "twin " is stored without its blank.
            EXPECT_EQ(preset(c.preset.id.text().c_str()).name, trimmedPresetName(c.preset.name)) << c.what;
        } else {
            EXPECT_EQ(defaults->string("CustomPresets"), stored) << c.what << ": nothing is written";
            EXPECT_EQ(defaults->string("BuiltInPresetOverrides"), overrides) << c.what;
        }
    }
    EXPECT_EQ(names(store.customPresets()), (std::vector<std::string>{"twin", "Twin Two"}));
}

// --- Following other programs ------------------------------------------------

TEST_F(PresetStoreTest, RefreshTakesInOtherProgramsChangesWithoutWriting) {
    // Passes changes through to the store while it counts them, so that a write during refresh
    // can't go unseen.
    test::RefusingStore counted(*defaults);
    counted.refusing = false;
    PresetStore store(counted, bundle);
    int notified = 0;
    store.observePresets([&] { ++notified; });
    auto opened = platform::openStoreAt(storeDir.path() / "defaults.sqlite3");
    ASSERT_TRUE(opened.store);
    PresetStore other(*opened.store, bundle);

    // Read after the library is built, because a first start writes to the store.
    const int asked = counted.changesAsked;
    EXPECT_FALSE(store.refresh()) << "nothing changed";
    EXPECT_EQ(notified, 0);

    // The data file is not read again: only what is stored changes.
    test::writeFile(resources.path() / "Presets.json", "[]");
    struct Step {
        const char* what;
        std::function<void()> change;
        std::function<bool()> seen;
    };
    // The first four steps each reach the library through a different key, so a refresh that
    // missed one would fail here. The last needs the names hidden before it. The cached update is
    // again found under the name in the data file.
    const Step steps[] = {
        {"a custom preset added", [&] { ASSERT_TRUE(other.addPreset(custom("Theirs")).ok()); },
         [&] { return names(store.customPresets()) == std::vector<std::string>{"Theirs"}; }},
        {"a built-in preset hidden", [&] { ASSERT_TRUE(other.hidePreset(other.presets()[0]).ok()); },
         [&] { return store.hiddenPresetNames().contains("Safari (iOS)"); }},
        {"a built-in preset edited",
         [&] {
             Preset renamed = other.presets()[1];
             renamed.name = "Chrome of Theirs";
             ASSERT_TRUE(other.updatePreset(renamed).ok());
         },
         [&] { return store.presets()[1].name == "Chrome of Theirs"; }},
        {"a version update accepted",
         [&] {
             ASSERT_TRUE(opened.store->setString(R"({"Other Browser":"Other\/2.0"})", "CachedUserAgentUpdates").ok());
         },
         [&] { return store.presets()[2].userAgent == "Other/2.0"; }},
        {"the hidden set emptied", [&] { ASSERT_TRUE(opened.store->setStringArray({}, "HiddenBuiltInPresets").ok()); },
         [&] { return store.hiddenPresetNames().empty(); }},
    };
    for (const auto& step : steps) {
        step.change();
        // The difference shows that a refresh gives exactly one notice, however much it took in.
        const int before = notified;
        EXPECT_TRUE(store.refresh()) << step.what;
        EXPECT_TRUE(step.seen()) << step.what;
        EXPECT_EQ(notified, before + 1) << step.what;
        EXPECT_FALSE(store.refresh()) << step.what << ": once taken in, it is no change";
        EXPECT_EQ(notified, before + 1) << step.what;
        // The data file now holds an empty list, so these three come from memory. Both libraries
        // had to be built before it was emptied.
        EXPECT_EQ(store.builtInPresets().size(), 3u) << step.what << ": the data file as first read";
    }
    // The other program writes through its own connection, so its changes are not counted here.
    EXPECT_EQ(counted.changesAsked, asked) << "refreshing writes nothing";

    // The library's own changes are no change for refresh.
    ASSERT_TRUE(store.addPreset(custom("Mine")).ok());
    // After its own change the library already knows what is stored, so it does not announce the
    // same change twice.
    EXPECT_FALSE(store.refresh());
}

// The first library loads before the other one edits, so it still has the old Safari name in
// memory. Adding a preset publishes the whole list, and doing that from memory would undo the
// other program's edit in what is published.
TEST_F(PresetStoreTest, AChangeMadeAfterAnotherProgramEditedABuiltInPresetKeepsThatEdit) {
    PresetStore store(*defaults, bundle);
    {
        auto opened = platform::openStoreAt(storeDir.path() / "defaults.sqlite3");
        ASSERT_TRUE(opened.store);
        PresetStore other(*opened.store, bundle);
        Preset renamed = other.presets()[0];
        renamed.name = "Safari of Theirs";
        ASSERT_TRUE(other.updatePreset(renamed).ok());
    }
    ASSERT_TRUE(store.addPreset(custom("Mine")).ok());
    EXPECT_EQ(store.presets()[0].name, "Safari of Theirs");
    EXPECT_EQ(publishedNames(published()), (std::vector<std::string>{"Safari of Theirs", "Google Chrome 145 (iOS)", "Mine"}))
        << "the list published with the change has the other program's edit";
    // The add already took in the other program's edit, so there is nothing left for refresh to
    // find.
    EXPECT_FALSE(store.refresh());
}

} // namespace
} // namespace vesmara
