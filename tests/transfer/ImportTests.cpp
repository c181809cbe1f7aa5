/*
 * Tests importing a settings file into a store that already holds data, by merging and by
 * replacing, and undoing it again. A table of cases gives the stored state, the file and what each
 * mode should leave behind; seed writes the first, file wraps the second and expectHolds checks
 * the last. Each import runs in the order plan, apply, undo: planning only lists the changes,
 * apply backs up and then writes, and undo takes the earlier state that apply returned. The
 * remaining tests cover foreign value types, preset ids, the container limit, and imports that
 * fail for want of a backup or because the store refuses to write.
 */
#include "TransferTestSupport.h"

#include "Model/StoreKeys.h"
#include "Settings/ContainerList.h"
#include "Settings/SiteList.h"

#include <nlohmann/json.hpp>

#include <tuple>

namespace vesmara::test {
namespace {

using Json = nlohmann::json;
using Kind = SettingsChange::Kind;
using Part = SettingsChange::Part;

// The stored state of a case, written straight into the keys.
struct Seed {
    // An empty optional leaves its key unwritten, so a case can start without that row. Cases name
    // the fields they need, in the order declared here as the language demands, and the others
    // keep these defaults.
    std::optional<std::string> userAgent = {};
    std::optional<std::string> viewport = {};
    std::optional<bool> autoRefresh = {};
    std::optional<std::string> sitesText = {};  // stored as it is
    std::vector<std::pair<std::string, std::string>> custom = {};  // name, user agent
    std::vector<std::string> hidden = {"Other Browser"};  // as a first start leaves it
    std::map<std::string, std::string> edits = {};    // id -> new name
    std::map<std::string, std::string> updates = {};  // data file's name -> user agent
    std::optional<std::string> containersText = {};   // stored as it is
};

// What a case expects the store to hold afterwards.
struct Expected {
    // Empty here means that the value must be absent afterwards, not that it goes unchecked. A
    // case that says nothing about userAgent therefore fails if one is left in the store.
    std::optional<std::string> userAgent = {};
    std::optional<std::string> viewport = {};
    std::optional<bool> autoRefresh = {};
    // Kept as a list because the order is checked too: merging leaves stored entries in their
    // places and puts new ones at the end.
    std::vector<std::pair<std::string, std::string>> sites = {};   // domain, user agent
    std::vector<std::pair<std::string, std::string>> custom = {};  // name, user agent
    std::set<std::string> hidden = {"Other Browser"};
    std::set<std::string> edited = {};   // names of the edits
    std::set<std::string> updated = {};  // names of the accepted updates
    // Changes the plan lists, by part and kind.
    std::map<std::pair<Part, Kind>, std::size_t> changes = {};
    std::set<std::string> ownSites = {};  // domains of the entries that are the browser's own
    // name, user agent ("own" for the browser's own), colour
    std::vector<std::tuple<std::string, std::string, std::string>> containers = {};
};

// Gives the stored text of a list with neither viewports nor exceptions. Cases that need an
// exception, or text that does not read, write it out by hand.
std::string sites(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<SiteSetting> list;
    for (const auto& [domain, userAgent] : entries) list.push_back({domain, userAgent, std::nullopt});
    return encodeSiteList(list);
}

class ImportTest : public TransferTest {
protected:
    // Writes the keys directly instead of going through the settings classes, so a case can hold
    // values those might refuse or tidy up. The preset library has read its rows before this runs
    // and must be told to read them again at the end.
    void seed(StoreUnderTest& s, const Seed& seed) {
        auto& store = *s.store;
        // A failed ASSERT leaves just the function it stands in, here the lambda. The test is
        // marked as failed, but the seeding goes on with the next key.
        auto put = [](const platform::StoreResult& result) { ASSERT_TRUE(result.ok()) << result.reason(); };
        if (seed.userAgent) put(store.setString(*seed.userAgent, keys::userAgent));
        if (seed.viewport) put(store.setString(*seed.viewport, keys::globalViewport));
        if (seed.autoRefresh) put(store.setBool(*seed.autoRefresh, keys::autoRefreshEnabled));
        if (seed.sitesText) put(store.setString(*seed.sitesText, keys::siteSettings));
        if (seed.containersText) put(store.setString(*seed.containersText, keys::containerSettings));
        std::vector<Preset> custom;
        for (const auto& [name, userAgent] : seed.custom) custom.push_back(preset(name, userAgent));
        put(store.setString(json::encodeText(custom), keys::customPresets));
        // Custom and hidden presets are written even when empty: an empty hidden list states that
        // nothing is hidden. Edits and updates below get a row only where the case gives some.
        put(store.setStringArray(seed.hidden, keys::hiddenBuiltInPresets));
        json::PresetMap edits;
        // An edit is stored as a whole preset under the id of the built-in one, so it starts as a
        // copy of the shipped preset and just the name is replaced.
        const auto shipped = s.presets->builtInPresetsWith(std::nullopt, std::nullopt);
        for (const auto& [id, name] : seed.edits) {
            auto it = std::find_if(shipped.begin(), shipped.end(), [&](const Preset& p) { return p.id.text() == id; });
            // Guards the dereference below. An id that is not among the shipped presets ends the
            // seeding here, before the reload and the flag.
            ASSERT_NE(it, shipped.end());
            Preset edited = *it;
            edited.name = name;
            edits.emplace(id, edited);
        }
        if (!edits.empty()) put(store.setString(json::encodeText(edits), keys::builtInPresetOverrides));
        if (!seed.updates.empty())
            put(store.setString(json::encodeText(json::StringMap(seed.updates.begin(), seed.updates.end())),
                                keys::cachedUserAgentUpdates));
        put(s.presets->reloadPresets());
        // Lowered last, after the writes above and the reload, so that finding it raised later
        // shows that the import did it.
        put(store.setBool(false, keys::shouldExtensionUpdate));
    }

    // Reads the rows afresh from the store, not from the preset library, so it checks what was
    // really written. For the lists a missing row and an empty list count as the same, while the
    // global values must match in being absent too.
    static void expectHolds(StoreUnderTest& s, const Expected& expected) {
        const auto data = readUserData(*s.store).data;
        EXPECT_EQ(data.userAgent, expected.userAgent);
        EXPECT_EQ(data.viewport, expected.viewport);
        EXPECT_EQ(data.autoRefresh, expected.autoRefresh);
        std::vector<std::pair<std::string, std::string>> siteList;
        for (const auto& site : data.sites.value_or(std::vector<SiteSetting>{})) siteList.emplace_back(site.domain, site.userAgent);
        EXPECT_EQ(siteList, expected.sites);
        std::set<std::string> ownSites;
        for (const auto& site : data.sites.value_or(std::vector<SiteSetting>{}))
            if (site.own) ownSites.insert(site.domain);
        EXPECT_EQ(ownSites, expected.ownSites);
        std::vector<std::tuple<std::string, std::string, std::string>> containers;
        // An entry that is the browser's own is shown as "own" in place of its user agent, so an
        // exception cannot pass for an entry whose text is merely empty.
        for (const auto& c : data.containers.value_or(std::vector<ContainerSetting>{}))
            containers.emplace_back(c.name, c.own ? "own" : c.userAgent, c.color);
        EXPECT_EQ(containers, expected.containers);
        std::vector<std::pair<std::string, std::string>> custom;
        for (const auto& preset : data.presets.custom.value_or(std::vector<Preset>{}))
            custom.emplace_back(preset.name, preset.userAgent);
        EXPECT_EQ(custom, expected.custom);
        const auto hidden = data.presets.hidden.value_or(std::vector<std::string>{});
        // Turned into a set because the order of hidden names does not matter. A name stored twice
        // would go unnoticed here.
        EXPECT_EQ(std::set<std::string>(hidden.begin(), hidden.end()), expected.hidden);
        std::set<std::string> edited, updated;
        for (const auto& [id, preset] : data.presets.builtInEdits.value_or(json::PresetMap{})) edited.insert(preset.name);
        for (const auto& [name, userAgent] : data.presets.acceptedUpdates.value_or(json::StringMap{})) updated.insert(name);
        EXPECT_EQ(edited, expected.edited);
        EXPECT_EQ(updated, expected.updated);
    }
};

// Wraps members in the header a settings file needs. An empty argument must not leave a comma
// behind: file("") gives {"format":"vesmara-settings","version":1}, while "sites":[] is added
// after a comma.
std::string file(const std::string& members) {
    return R"({"format":"vesmara-settings","version":1)" + (members.empty() ? "" : "," + members) + "}";
}

// Runs each case in both modes. Merging keeps what the file does not mention; replacing removes
// it, so the same file usually lists more changes when it replaces. Entries are matched by what
// they mean, not by spelling: a site by its host, whatever the case, scheme or path, and a preset
// by its name without regard to case or outer spaces.
TEST_F(ImportTest, MergeAndReplaceOnOverlappingStoresAndUndoAfterEach) {
    // Replacing with a file that has no hidden list returns to this one instead of to an empty
    // list. That is why the file of nothing, over a store that hides nothing, lists one hidden
    // preset as added.
    const std::set<std::string> firstStartHidden{"Other Browser"};
    struct Case {
        const char* name;
        Seed stored;
        std::string file;
        Expected merged;
        Expected replaced;
    };
    const std::vector<Case> cases = {
        {"the same site written another way",
         {.sitesText = sites({{"Shop.Example.com", "A"}, {"other.org", "B"}})},
         file(R"("sites":[{"domain":"https://shop.example.com/cart","userAgent":"C"},{"domain":"new.net","userAgent":"D"}])"),
         {.sites = {{"https://shop.example.com/cart", "C"}, {"other.org", "B"}, {"new.net", "D"}},
          .changes = {{{Part::site, Kind::changed}, 1}, {{Part::site, Kind::added}, 1}}},
         {.sites = {{"https://shop.example.com/cart", "C"}, {"new.net", "D"}},
          .hidden = firstStartHidden,
          .changes = {{{Part::site, Kind::changed}, 1}, {{Part::site, Kind::added}, 1}, {{Part::site, Kind::removed}, 1}}}},
        {"preset names in another case",
         {.custom = {{"Work", "Work/1"}, {"Home", "Home/1"}}},
         file(R"("presets":{"custom":[{"name":" WORK ","userAgent":"Work/2"},{"name":"Travel","userAgent":"Travel/1"}]})"),
         {.custom = {{"WORK", "Work/2"}, {"Home", "Home/1"}, {"Travel", "Travel/1"}},
          .changes = {{{Part::customPreset, Kind::changed}, 1}, {{Part::customPreset, Kind::added}, 1}}},
         {.custom = {{"WORK", "Work/2"}, {"Travel", "Travel/1"}},
          .hidden = firstStartHidden,
          .changes = {{{Part::customPreset, Kind::changed}, 1},
                      {{Part::customPreset, Kind::added}, 1},
                      {{Part::customPreset, Kind::removed}, 1}}}},
        {"global values the file leaves out",
         {.userAgent = "G1", .viewport = "Mobile", .autoRefresh = true},
         file(R"("global":{"viewport":"Desktop"})"),
         {.userAgent = "G1", .viewport = "Desktop", .autoRefresh = true, .changes = {{{Part::global, Kind::changed}, 1}}},
         {.viewport = "Desktop",
          .hidden = firstStartHidden,
          .changes = {{{Part::global, Kind::changed}, 1}, {{Part::global, Kind::removed}, 2}}}},
        {"hidden presets, edits and updates",
         {.hidden = {"Other Browser"},
          .edits = {{kSafariId, "Safari Edited"}},
          .updates = {{"Google Chrome 145 (iOS)", "Mozilla/5.0 (iPhone) CriOS/147.0.1.2 Mobile"}}},
         file(R"js("presets":{"hidden":["Google Chrome 147 (iOS)"],
                 "builtInEdits":{"22222222-2222-4222-8222-222222222222":{"name":"My Chrome","userAgent":"CriOS/1"}}})js"),
         {.hidden = {"Other Browser", "Google Chrome 147 (iOS)"},
          .edited = {"Safari Edited", "My Chrome"},
          .updated = {"Google Chrome 145 (iOS)"},
          .changes = {{{Part::hiddenPreset, Kind::added}, 1}, {{Part::builtInEdit, Kind::added}, 1}}},
         {.hidden = {"Google Chrome 147 (iOS)"},
          .edited = {"My Chrome"},
          .changes = {{{Part::hiddenPreset, Kind::added}, 1},
                      {{Part::hiddenPreset, Kind::removed}, 1},
                      {{Part::builtInEdit, Kind::added}, 1},
                      {{Part::builtInEdit, Kind::removed}, 1},
                      {{Part::acceptedUpdate, Kind::removed}, 1}}}},
        {"a file of nothing",
         {.userAgent = "G1", .sitesText = sites({{"a.example", "A"}}), .custom = {{"Work", "Work/1"}}, .hidden = {}},
         file(""),
         {.userAgent = "G1", .sites = {{"a.example", "A"}}, .custom = {{"Work", "Work/1"}}, .hidden = {}},
         {.hidden = firstStartHidden,
          .changes = {{{Part::global, Kind::removed}, 1},
                      {{Part::site, Kind::removed}, 1},
                      {{Part::customPreset, Kind::removed}, 1},
                      {{Part::hiddenPreset, Kind::added}, 1}}}},
        {"exceptions over entries and beside them",
         {.sitesText = sites({{"a.example", "A"}, {"b.example", "B"}})},
         file(R"("sites":[{"domain":"A.example","userAgent":"","own":true},{"domain":"bank.example","own":true}])"),
         {.sites = {{"A.example", ""}, {"b.example", "B"}, {"bank.example", ""}},
          .changes = {{{Part::site, Kind::changed}, 1}, {{Part::site, Kind::added}, 1}},
          .ownSites = {"A.example", "bank.example"}},
         {.sites = {{"A.example", ""}, {"bank.example", ""}},
          .hidden = firstStartHidden,
          .changes = {{{Part::site, Kind::changed}, 1}, {{Part::site, Kind::added}, 1}, {{Part::site, Kind::removed}, 1}},
          .ownSites = {"A.example", "bank.example"}}},
        {"containers by name, the stored colour kept where the file gives none",
         {.containersText = std::string(R"([{"name":"Work","userAgent":"W1","color":"blue"},{"name":"Home","userAgent":"H1"}])")},
         file(R"("containers":[{"name":" Work ","userAgent":"W2"},{"name":"Bank","own":true,"color":"red"}])"),
         {.changes = {{{Part::container, Kind::changed}, 1}, {{Part::container, Kind::added}, 1}},
          .containers = {{" Work ", "W2", "blue"}, {"Home", "H1", ""}, {"Bank", "own", "red"}}},
         {.hidden = firstStartHidden,
          .changes = {{{Part::container, Kind::changed}, 1},
                      {{Part::container, Kind::added}, 1},
                      {{Part::container, Kind::removed}, 1}},
          .containers = {{" Work ", "W2", ""}, {"Bank", "own", "red"}}}},
        {"an older file: no containers, no exceptions",
         {.sitesText = std::string(R"([{"domain":"bank.example","userAgent":"","own":true}])"),
          .containersText = std::string(R"([{"name":"Work","userAgent":"W1"}])")},
         file(R"("sites":[{"domain":"news.example","userAgent":"N"}])"),
         {.sites = {{"bank.example", ""}, {"news.example", "N"}},
          .changes = {{{Part::site, Kind::added}, 1}},
          .ownSites = {"bank.example"},
          .containers = {{"Work", "W1", ""}}},
         {.sites = {{"news.example", "N"}},
          .hidden = firstStartHidden,
          .changes = {{{Part::site, Kind::added}, 1}, {{Part::site, Kind::removed}, 1}, {{Part::container, Kind::removed}, 1}}}},
        {"a stored container list that does not read",
         {.containersText = std::string(R"([{"name":7}])")},
         file(R"("containers":[{"name":"Work","userAgent":"W"}])"),
         {.changes = {{{Part::container, Kind::added}, 1}}, .containers = {{"Work", "W", ""}}},
         {.hidden = firstStartHidden, .changes = {{{Part::container, Kind::added}, 1}}, .containers = {{"Work", "W", ""}}}},
        {"a stored list that does not read",
         {.sitesText = std::string("[{\"domain\": 7}")},
         file(R"("sites":[{"domain":"a.example","userAgent":"A"}])"),
         {.sites = {{"a.example", "A"}}, .changes = {{{Part::site, Kind::added}, 1}}},
         {.sites = {{"a.example", "A"}}, .hidden = firstStartHidden, .changes = {{{Part::site, Kind::added}, 1}}}},
    };
    for (const auto& c : cases) {
        for (auto mode : {ImportMode::merge, ImportMode::replace}) {
            SCOPED_TRACE(std::string(c.name) + (mode == ImportMode::merge ? " (merge)" : " (replace)"));
            const auto& expected = mode == ImportMode::merge ? c.merged : c.replaced;
            // A fresh store for each mode, since an import leaves backups and copies in the folder
            // that would blur the checks of the next run.
            auto s = makeStore();
            seed(*s, c.stored);
            // Through a store that counts what the import writes.
            CountingStore counting(*s->store);
            // The library works on the counting store as well, so that its publication of the
            // presets is counted together with the import's own writes. It is built after the
            // seeding and so starts from the seeded rows.
            PresetStore library(counting, s->bundle);
            SettingsTransfer transfer(counting, library);
            // Counting starts here, so that anything written while the library was being built is
            // left out.
            counting.writes.clear();
            counting.transactions = 0;
            const auto rowsBefore = rowsOf(*s->store);

            const auto plan = transfer.plan(c.file, mode);
            ASSERT_TRUE(plan.ok()) << plan.problemText();
            std::map<std::pair<Part, Kind>, std::size_t> listed;
            // The whole map is compared, so a change of an unexpected part or kind fails as well.
            // Kinds with no change have no entry, and the cases must leave them out instead of
            // giving 0.
            for (const auto& change : plan.diff.changes) ++listed[{change.part, change.kind}];
            EXPECT_EQ(listed, expected.changes);
            EXPECT_TRUE(counting.writes.empty()) << "planning writes nothing";

            const auto imported = transfer.apply(plan, mode == ImportMode::merge ? BackupReason::import : BackupReason::replace);
            ASSERT_TRUE(imported.result.ok()) << imported.result.reason();
            expectHolds(*s, expected);
            // One transaction, one publication, the flag raised.
            EXPECT_EQ(counting.transactions, 1);
            // Once, although an import can touch custom, hidden, edited and updated presets
            // together: the list is published after they are all in place, not after each.
            EXPECT_EQ(counting.writes["ExtensionPresets"], 1);
            EXPECT_TRUE(s->store->boolean(keys::shouldExtensionUpdate));
            EXPECT_TRUE(std::filesystem::exists(imported.backup));
            // What was published is what the library makes of the store.
            const auto published = s->store->stored(keys::extensionPresets);
            // A second library over the same store works the list out from the rows alone. If the
            // importing library had kept something stale, the names below would differ, and if the
            // published row were out of date, building this one might change it.
            PresetStore fresh(*s->store, s->bundle);
            EXPECT_EQ(s->store->stored(keys::extensionPresets), published);
            // Has to be an ASSERT: the loop indexes both lists by the size of one.
            ASSERT_EQ(library.presets().size(), fresh.presets().size());
            for (std::size_t i = 0; i < fresh.presets().size(); ++i)
                EXPECT_EQ(library.presets()[i].name, fresh.presets()[i].name);
            EXPECT_EQ(library.hiddenPresetNames(), fresh.hiddenPresetNames());
            // Applies to seeds whose text does not read. The import writes over such text, so it
            // must first be put aside in a file, unaltered; the backup could not hold it as a
            // list.
            if (c.stored.sitesText && !decodeSiteList(*c.stored.sitesText)) {
                ASSERT_EQ(imported.keptCopies.size(), 1u);
                EXPECT_EQ(readFile(imported.keptCopies[0]), *c.stored.sitesText);
            }
            if (c.stored.containersText && !decodeContainerList(*c.stored.containersText)) {
                ASSERT_EQ(imported.keptCopies.size(), 1u);
                EXPECT_EQ(readFile(imported.keptCopies[0]), *c.stored.containersText);
            }

            // Undo: every row as it was (the flag raised, so the extension
            // reads them again).
            ASSERT_TRUE(transfer.undo(imported.before).ok());
            EXPECT_EQ(rowsOf(*s->store), rowsBefore);
            EXPECT_TRUE(s->store->boolean(keys::shouldExtensionUpdate));
            // library is still the object that ran the import. Comparing it with a newly built one
            // shows that undo brings its list in memory back too, not just the rows.
            PresetStore again(*s->store, s->bundle);
            ASSERT_EQ(library.presets().size(), again.presets().size());
            for (std::size_t i = 0; i < again.presets().size(); ++i)
                EXPECT_EQ(library.presets()[i].name, again.presets()[i].name);
        }
    }
}

TEST_F(ImportTest, UndoPutsBackValuesOfTypesThisVersionDoesNotRead) {
    auto s = makeStore();
    // Written into the database itself, since the store's own setters would give the types this
    // version knows. The last two arguments are the type and the value, each with its SQL quotes.
    writeForeignRow(s->database(), "UserAgent", "'array'", "'[\"newer\"]'");
    writeForeignRow(s->database(), "AutoRefreshEnabled", "'String'", "'yes'");
    const auto rowsBefore = rowsOf(*s->store);
    // Merging with a file that names both values makes the import overwrite both foreign rows,
    // which is what undo then has to reverse.
    const auto plan = s->transfer.plan(file(R"("global":{"userAgent":"Mine","autoRefresh":false})"), ImportMode::merge);
    ASSERT_TRUE(plan.ok()) << plan.problemText();
    const auto imported = s->transfer.apply(plan, BackupReason::import);
    ASSERT_TRUE(imported.result.ok()) << imported.result.reason();
    EXPECT_EQ(s->store->string("UserAgent"), "Mine");
    // One copy for each of the two values that could not be read as the type expected under their
    // keys.
    EXPECT_EQ(imported.keptCopies.size(), 2u);
    ASSERT_TRUE(s->transfer.undo(imported.before).ok());
    EXPECT_EQ(rowsOf(*s->store), rowsBefore);
    // Type and text are both compared: the row must be the String "yes" again and not a boolean
    // made from it.
    EXPECT_EQ(s->store->stored("AutoRefreshEnabled"), (platform::StoredValue{"String", "yes"}));
}

TEST_F(ImportTest, AFilePresetKeepsTheStoredIdItReplacesAndAnAddedOneGetsAnIdOfItsOwn) {
    auto s = makeStore();
    ASSERT_TRUE(s->presets->addPreset(preset("Work", "Work/1")).ok());
    ASSERT_TRUE(s->presets->addPreset(preset("Home", "Home/1")).ok());
    const auto stored = s->presets->customPresets();
    // The file gives "work" under Home's id, and a new preset under it too.
    const auto homeId = stored[1].id.text();
    const auto plan = s->transfer.plan(file(R"("presets":{"custom":[{"id":")" + homeId + R"(","name":"work","userAgent":"Work/2"},
                                                   {"name":"Travel","userAgent":"Travel/1"}]})"),
                                       ImportMode::merge);
    ASSERT_TRUE(plan.ok()) << plan.problemText();
    ASSERT_TRUE(s->transfer.apply(plan, BackupReason::import).result.ok());
    const auto custom = s->presets->customPresets();
    ASSERT_EQ(custom.size(), 3u);
    // The name decides which preset is replaced, not the id: "work" matches Work and takes over
    // its id. Had the file's id been used, Work and Home would now share one.
    EXPECT_EQ(custom[0].id, stored[0].id);
    EXPECT_EQ(custom[0].userAgent, "Work/2");
    EXPECT_EQ(custom[1].id, stored[1].id);
    std::set<Uuid> ids;
    // A set drops duplicates, so three ids for three presets means they all differ, including the
    // one given to Travel, for which the file has none.
    for (const auto& p : custom) ids.insert(p.id);
    EXPECT_EQ(ids.size(), 3u) << "no two presets share an id";
}

TEST_F(ImportTest, MergedContainersMayNotOutgrowTheLimitButReplacingTheSameFileMay) {
    auto s = makeStore();
    std::vector<ContainerSetting> stored;
    // Sixty stored and sixty new names with none in common: each list is within the limit of 100,
    // but merged they make 120.
    for (int i = 0; i < 60; ++i) stored.push_back({"Stored " + std::to_string(i), "x", std::nullopt, false, {}});
    ASSERT_TRUE(s->store->setString(encodeContainerList(stored), keys::containerSettings).ok());
    std::vector<ContainerSetting> added;
    for (int i = 0; i < 60; ++i) added.push_back({"New " + std::to_string(i), "y", std::nullopt, false, {}});
    const auto text = file("\"containers\":" + encodeContainerList(added));
    const auto merged = s->transfer.plan(text, ImportMode::merge);
    EXPECT_FALSE(merged.ok());
    // The entry number counts along the merged list. After the 60 stored ones, New 0 is entry 61
    // and New 39 is entry 100, so New 40 is the first that does not fit.
    EXPECT_NE(merged.problemText().find("containers, entry 101 (\"New 40\"): the list may hold 100 containers once merged"),
              std::string::npos)
        << merged.problemText();
    EXPECT_TRUE(s->transfer.plan(text, ImportMode::replace).ok());
}

TEST_F(ImportTest, WithoutABackupNothingIsImported) {
    auto s = makeStore();
    ASSERT_TRUE(s->settings.addSite({"a.example", "A", std::nullopt}).ok());
    const auto rowsBefore = rowsOf(*s->store);
    // Passes everything on to the real store but reports no folder, so a backup has nowhere to go.
    CountingStore folderless(*s->store);
    folderless.withoutFolder = true;
    SettingsTransfer transfer(folderless, *s->presets);
    const auto plan = transfer.plan(file(R"("sites":[])"), ImportMode::replace);
    // Planning needs no backup and succeeds. The failure has to come from apply, before its first
    // write.
    ASSERT_TRUE(plan.ok());
    const auto imported = transfer.apply(plan, BackupReason::replace);
    EXPECT_FALSE(imported.result.ok());
    EXPECT_NE(imported.result.reason().find("no backup could be made"), std::string::npos) << imported.result.reason();
    // This sees just what passes through folderless. The library writes to the real store
    // directly, so the rows are compared there as well.
    EXPECT_TRUE(folderless.writes.empty());
    EXPECT_EQ(rowsOf(*s->store), rowsBefore);
}

TEST_F(ImportTest, ARefusedImportWritesNothingAndSaysWhy) {
    auto s = makeStore();
    ASSERT_TRUE(s->settings.addSite({"a.example", "A", std::nullopt}).ok());
    const auto rowsBefore = rowsOf(*s->store);
    // Reads still come from the real store, which lets the plan succeed; the given text is the
    // reason reported when a write is refused.
    RefusingStore refusing(*s->store, "database or disk is full");
    PresetStore library(*s->store, s->bundle);
    SettingsTransfer transfer(refusing, library);
    const auto plan = transfer.plan(file(R"("sites":[{"domain":"b.example","userAgent":"B"}])"), ImportMode::replace);
    ASSERT_TRUE(plan.ok());
    const auto imported = transfer.apply(plan, BackupReason::replace);
    EXPECT_FALSE(imported.result.ok());
    // The store's reason comes back word for word, so the user learns that the disk is full and
    // not merely that the import failed.
    EXPECT_EQ(imported.result.reason(), "database or disk is full");
    // The library sits on the real store and could have written to it in spite of the refusal, so
    // the rows there must be unchanged too.
    EXPECT_EQ(rowsOf(*s->store), rowsBefore);
}

} // namespace
} // namespace vesmara::test
