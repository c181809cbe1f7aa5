/*
 * Gives the transfer tests a store with the app's services over it, a small preset data file, and
 * a way to fill the store with user data. The TransferTest fixture writes the data file and sets
 * the OS version before a test starts; makeStore then builds independent stores that read the same
 * resources. Since those stores have separate folders, one test can export from one and import
 * into another. rowsOf reads the result back for comparison.
 */
#pragma once

#include "Model/JsonCoding.h"
#include "Platform/Bundle.h"
#include "Presets/PresetStore.h"
#include "Settings/ContainerSettings.h"
#include "Settings/SettingsService.h"
#include "Transfer/SettingsTransfer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vesmara::test {

// A small data file: a default-visible preset, one whose name follows its
// browser version, one shipped without a user agent, one hidden at first.
inline constexpr const char* kSafariId = "11111111-1111-4111-8111-111111111111";
inline constexpr const char* kChromeId = "22222222-2222-4222-8222-222222222222";
inline constexpr const char* kDefaultId = "44444444-4444-4444-8444-444444444444";
// The order of the entries matters: fillWithEverything picks Safari and Chrome by their positions
// 1 and 2. With the fixture's OS version 18.5, "iPhone OS %OS_MAJOR%_%OS_MINOR%" reads "iPhone OS
// 18_5" once filled.
inline constexpr const char* kDataFile = R"js([
  {"id":"44444444-4444-4444-8444-444444444444","name":"Default (Don't Change)","imageName":"globe","userAgent":""},
  {"id":"11111111-1111-4111-8111-111111111111","name":"Safari (iOS)","imageName":"Safari",
   "userAgent":"Mozilla/5.0 (iPhone; CPU iPhone OS %OS_MAJOR%_%OS_MINOR% like Mac OS X) Version/%OS_MAJOR%.%OS_MINOR%",
   "viewport":"Mobile"},
  {"id":"22222222-2222-4222-8222-222222222222","name":"Google Chrome 145 (iOS)","imageName":"Chrome",
   "userAgent":"Mozilla/5.0 (iPhone) CriOS/145.0.7632.41 Mobile","viewport":""},
  {"id":"33333333-3333-4333-8333-333333333333","name":"Other Browser","imageName":"globe","userAgent":"Other/1.0"}
])js";

// One store in a folder of its own (its backups go beside it), with the
// services the app builds over it.
struct StoreUnderTest {
    // Members are built in the order they are declared and destroyed in reverse. The folder comes
    // first, so it exists before the store opens in it and is removed after the store is gone.
    TemporaryDirectory folder;
    std::unique_ptr<platform::KeyValueStore> store = openTemporaryStore(folder.path());
    platform::Bundle bundle;
    // Needs the store and the bundle, and transfer needs the library in turn, so these
    // declarations must keep their order.
    std::unique_ptr<PresetStore> presets;
    SettingsService settings{*store};
    ContainerSettingsService containers{*store};
    SettingsTransfer transfer;

    explicit StoreUnderTest(const std::filesystem::path& resources)
        : bundle("test.app", resources), presets(std::make_unique<PresetStore>(*store, bundle)),
          transfer(*store, *presets) {}

    std::filesystem::path database() const { return folder.path() / "defaults.sqlite3"; }

    // The names of the files beside the store.
    std::set<std::string> files() const {
        // A set sorts the names, so two listings compare equal whatever order the directory
        // returns them in.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.insert(entry.path().filename().string());
        return names;
    }
};

// Passes everything on and counts the writes of each key.
using CountingStore = test::RecordingStore;

// The rows of every key the import may touch, with their types.
inline std::map<std::string, std::optional<platform::StoredValue>> rowsOf(const platform::KeyValueStore& store) {
    // A key without a row stays in the map with an empty value, so "not stored" can be compared
    // like a value. at() throws for a key that is not in the list below.
    std::map<std::string, std::optional<platform::StoredValue>> rows;
    for (const char* key : {"UserAgent", "GlobalViewport", "AutoRefreshEnabled", "SiteSettings", "ContainerSettings",
                            "CustomPresets",
                            "HiddenBuiltInPresets", "HiddenBuiltInPresetsInitialized", "BuiltInPresetOverrides",
                            "CachedUserAgentUpdates", "ExtensionPresets"})
        rows.emplace(key, store.stored(key));
    return rows;
}

// Resources with the small data file, and the OS version the placeholders
// are filled from.
class TransferTest : public ::testing::Test {
protected:
    // Belongs to the fixture and so outlives the stores a test makes, which read their presets
    // from it.
    TemporaryDirectory resources;

    void SetUp() override {
        ::setenv("VESMARA_OS_VERSION", "18.5", 1);
        writeFile(resources.path() / "Presets.json", kDataFile);
    }
    // The environment belongs to the whole process, so the value must not reach the tests that run
    // after this one.
    void TearDown() override { ::unsetenv("VESMARA_OS_VERSION"); }

    std::unique_ptr<StoreUnderTest> makeStore() { return std::make_unique<StoreUnderTest>(resources.path()); }

    static Preset preset(const std::string& name, const std::string& userAgent, std::optional<Viewport> viewport = {}) {
        Preset p;
        p.name = name;
        p.imageName = "star";
        p.userAgent = userAgent;
        p.viewport = viewport;
        return p;
    }

    // A store with every kind of user data, each made the way the app makes it.
    void fillWithEverything(StoreUnderTest& s) {
        // The ASSERT macros need a function that returns void. Going through the services means
        // the data is stored in the forms the app itself writes.
        ASSERT_TRUE(s.settings.setGlobalUserAgent("Mozilla/5.0 (Global) Test/1.0").ok());
        ASSERT_TRUE(s.settings.setGlobalViewport(Viewport::tablet).ok());
        ASSERT_TRUE(s.settings.setAutoRefresh(true).ok());
        ASSERT_TRUE(s.settings.addSite({"Shop.Example.com", "Mozilla/5.0 (Shop) Test/2.0", Viewport::mobile}).ok());
        ASSERT_TRUE(s.settings.addSite({"https://news.example.org/front", "Mozilla/5.0 (News) Test/3.0", std::nullopt}).ok());
        // A domain with a letter outside ASCII, so the round trip covers that too.
        ASSERT_TRUE(s.settings.addSite({"bücher.example", "Mozilla/5.0 (Books) Test/4.0", Viewport::desktop}).ok());
        // An empty user agent is accepted here because the last member marks the entry as an
        // exception.
        ASSERT_TRUE(s.settings.addSite({"bank.example", "", std::nullopt, true}).ok());
        ASSERT_TRUE(s.containers.set({"Work", "Mozilla/5.0 (Work) Test/5.0", Viewport::desktop, false, "blue"}).ok());
        ASSERT_TRUE(s.containers.set({"Banking", "", std::nullopt, true, "green"}).ok());
        ASSERT_TRUE(s.containers.set({"Shopping", "Mozilla/5.0 (Shopping) Test/6.0", Viewport::mobile, false, ""}).ok());
        auto phone = preset("My Phone", "Phone/1.0 (%OS_MAJOR%)", Viewport::mobile);
        phone.source = "https://example.com/phone";
        phone.sources = std::vector<std::string>{"https://example.com/a", "https://example.com/b"};
        ASSERT_TRUE(s.presets->addPreset(phone).ok());
        ASSERT_TRUE(s.presets->addPreset(preset("Work Laptop", "Laptop/2.0")).ok());
        ASSERT_TRUE(s.presets->unhidePreset("Other Browser").ok());
        // Position 2 in the data file is Chrome and position 1 is Safari, so hiding Chrome must
        // not move Safari for the line below to hold.
        Preset chrome = s.presets->builtInPresets()[2];
        ASSERT_TRUE(s.presets->hidePreset(chrome).ok());
        Preset safari = s.presets->builtInPresets()[1];
        safari.name = "Safari (my iPhone)";
        safari.viewport = Viewport::tablet;
        ASSERT_TRUE(s.presets->updatePreset(safari).ok());
        // This row is written past the preset library, which therefore has to reload before it
        // takes the update into account.
        ASSERT_TRUE(s.store->setString(R"js({"Google Chrome 145 (iOS)":"Mozilla\/5.0 (iPhone) CriOS\/147.0.1.2 Mobile"})js",
                                       "CachedUserAgentUpdates")
                        .ok());
        ASSERT_TRUE(s.presets->reloadPresets().ok());
    }
};

} // namespace vesmara::test
