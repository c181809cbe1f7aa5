/*
 * Checks the export and import of settings as JSON text: a full round trip between two stores,
 * texts that must be refused, the file an export leaves on disk, and texts written by hand. An
 * import runs in two steps: transfer.plan reads a text and gathers its problems, then
 * transfer.apply writes that plan to the same store. Small helpers build the texts around one
 * header of format and version. Stores are compared through rowsOf where the data counts, and
 * through the bytes of their files where nothing may have been written.
 */
#include "SafariWebExtensionHandler.h"
#include "TransferTestSupport.h"

#include "Model/StoreKeys.h"
#include "Settings/SiteList.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace vesmara::test {
namespace {

using Json = nlohmann::json;

// What the native host answers over a store (a connection of its own).
Json hostReply(const std::filesystem::path& database, const Json& message) {
    // Opening the database file a second time means the answer comes from what was stored, not
    // from what the services of the test hold in memory.
    auto opened = platform::openStoreAt(database);
    EXPECT_TRUE(opened.store) << opened.error;
    SafariWebExtensionHandler handler(std::move(opened.store), {});
    const auto reply = handler.answer(message).reply;
    // An empty answer becomes a null Json, on which contains() gives false, so the round trip
    // test's check for "message" fails instead of comparing two empty answers as equal. Text that
    // is not JSON makes parse throw, which fails the test.
    return reply == "{}" ? Json() : Json::parse(reply);
}

// The source store is filled, exported and imported into a second store in replace mode. The two
// are then compared on three levels: stored rows, the host's answers, and the presets the library
// lists.
TEST_F(TransferTest, ARoundTripGivesTheSameDataKeyByKeyAndTheSameRulesInTheBrowser) {
    auto source = makeStore();
    fillWithEverything(*source);
    const auto exported = source->transfer.exportText();
    // Keys the export could not read are named here and left out of the text, so an empty list
    // shows that the comparison below covers complete data.
    EXPECT_TRUE(exported.unreadable.empty());

    // A new machine: the app has started once (default hidden set, list
    // published), nothing else.
    auto target = makeStore();
    const auto plan = target->transfer.plan(exported.text, ImportMode::replace);
    // A plan with problems writes nothing when applied, so the test stops here with the reasons
    // rather than go on to compare an untouched store.
    ASSERT_TRUE(plan.ok()) << plan.problemText();
    ASSERT_TRUE(target->transfer.apply(plan, BackupReason::replace).result.ok());

    const auto before = rowsOf(*source->store);
    const auto after = rowsOf(*target->store);
    // The keys come from the program and the rows from rowsOf's own list. at() throws for a key
    // that rowsOf does not list, so a new kind of user data fails this test until it is added
    // there.
    for (auto key : userDataKeys())
        EXPECT_EQ(after.at(std::string(key)), before.at(std::string(key))) << key;
    EXPECT_EQ(after.at("ExtensionPresets"), before.at("ExtensionPresets"));
    for (const char* key : {"UserAgent", "GlobalViewport", "AutoRefreshEnabled", "SiteSettings", "ContainerSettings",
                            "CustomPresets", "HiddenBuiltInPresets", "BuiltInPresetOverrides", "CachedUserAgentUpdates"}) {
        // Two absent rows would compare as equal. This makes sure fillWithEverything really stored
        // something under the key, so a new key in this list needs a line there as well.
        EXPECT_TRUE(before.at(key).has_value()) << key << " is part of the round trip";
        EXPECT_EQ(after.at(key), before.at(key)) << key;
    }
    // The exception stays one, and the containers keep their colours.
    const auto sites = decodeSiteList(target->store->string("SiteSettings").value_or(""));
    // fillWithEverything adds four sites and the exception, bank.example, is the last of them. It
    // is therefore expected at index 3, which also relies on the import keeping the order.
    ASSERT_TRUE(sites && sites->size() == 4u);
    EXPECT_TRUE((*sites)[3].own);
    EXPECT_EQ(target->containers.containers(), source->containers.containers());

    // The host gives the browser the same settings and presets from both.
    for (const char* function : {"getSettings", "getPresets"}) {
        const Json message = {{"function", function}};
        // The source's answer is taken once and checked for "message" as well, since two failed
        // answers could be equal too.
        const auto reply = hostReply(source->database(), message);
        EXPECT_EQ(hostReply(target->database(), message), reply) << function;
        EXPECT_TRUE(reply.contains("message")) << reply;
    }
    // The library in the app shows the same presets.
    ASSERT_EQ(target->presets->presets().size(), source->presets->presets().size());
    // The sizes were asserted equal above, so the index is valid in both lists.
    for (std::size_t i = 0; i < source->presets->presets().size(); ++i)
        EXPECT_EQ(target->presets->presets()[i].name, source->presets->presets()[i].name);
    EXPECT_EQ(target->presets->hiddenPresetNames(), source->presets->hiddenPresetNames());
}

// The bytes of the database and its log, and the files beside them.
struct StoreImage {
    // SQLite in write-ahead mode puts a change into the -wal file first, so comparing the database
    // file alone could miss a write.
    std::string database, wal;
    // Names are enough here: a backup put beside the store shows up as one name more.
    std::set<std::string> files;
    bool operator==(const StoreImage&) const = default;
};

StoreImage imageOf(const StoreUnderTest& s) {
    return {readFile(s.database()), readFile(s.database().string() + "-wal"), s.files()};
}

// Writes entries such as {"domain":"site0.example","userAgent":"Mozilla/5.0"}. The running number
// keeps the domains different, so no entry is refused as a repeat of another. An entry with a
// six-digit number takes 58 bytes with its comma, so 150000 of them stay below 9 million bytes and
// under the 32 MiB limit: the number of entries is what gets refused.
std::string manySites(std::size_t count) {
    std::string text = R"({"format":"vesmara-settings","version":1,"sites":[)";
    for (std::size_t i = 0; i < count; ++i)
        text += (i ? "," : "") + std::string(R"({"domain":"site)") + std::to_string(i) +
                R"(.example","userAgent":"Mozilla/5.0"})";
    return text + "]}";
}

// Puts raw JSON members behind a valid header. The comma is added only when there are members, so
// file("") gives {"format":"vesmara-settings","version":1}, which is still valid JSON.
std::string file(const std::string& members) {
    return R"({"format":"vesmara-settings","version":1)" + (members.empty() ? "" : "," + members) + "}";
}

// The list goes through the program's own encoder, so its form is right and only its length can be
// wrong. The names count from 0 while problems count entries from 1: with 101 containers the last
// is "Container 100", reported as entry 101.
std::string manyContainers(std::size_t count) {
    std::vector<ContainerSetting> list;
    for (std::size_t i = 0; i < count; ++i) list.push_back({"Container " + std::to_string(i), "x", std::nullopt, false, {}});
    return file("\"containers\":" + encodeContainerList(list));
}

// Each text is planned in both modes against one filled store. The plan must fail with the
// expected words, and neither planning nor applying may change a byte of the store.
TEST_F(TransferTest, BadFilesChangeNothingAndSayWhatIsWrongAndWhere) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> said;  // each in the problems' text
    };
    // A hundred opening and a hundred closing brackets are valid JSON, so the depth limit of 64 is
    // what refuses this text, not a syntax error.
    std::string deep(100, '[');
    deep += std::string(100, ']');
    const std::vector<Case> cases = {
        {"not JSON", "{\"format\": \"vesmara-settings\",\n  \"version\": 1,\n  \"sites\": [}",
         {"not JSON text", "line 3, column"}},
        {"JSON but no object", "[1, 2]", {"holds a list, not a settings object"}},
        {"nested too deep", deep, {"deeper than 64 levels"}},
        {"another format", R"({"format":"browser-bookmarks","version":1})", {"not a Vesmara settings file"}},
        {"no version", R"({"format":"vesmara-settings"})", {"field \"version\"", "no version this program knows"}},
        {"a newer version", R"({"format":"vesmara-settings","version":2,"sites":[]})",
         {"version 2, written by a newer Vesmara", "reads version 1 only"}},
        {"a member of no version 1 file", file(R"("sities":[])"), {"field \"sities\": is no member"}},
        {"a global user agent with a line break", file(R"("global":{"userAgent":"Mozilla/5.0\nX-Evil: 1"})"),
         {"global, field \"userAgent\": a user agent is one line of text; this one holds a line break"}},
        {"a site's user agent with a line break",
         file(R"("sites":[{"domain":"a.example","userAgent":"ok"},{"domain":"b.example","userAgent":"two\r\nlines"}])"),
         {"sites, entry 2 (\"b.example\"), field \"userAgent\"", "holds a line break"}},
        {"a site without a user agent", file(R"("sites":[{"domain":"a.example","userAgent":""}])"),
         {"sites, entry 1 (\"a.example\"), field \"userAgent\": the user agent must not be empty"}},
        {"a domain that matches no site", file(R"("sites":[{"domain":"a.example","userAgent":"x"},{"domain":"*.com","userAgent":"y"}])"),
         {"sites, entry 2 (\"*.com\"), field \"domain\": this matches no site"}},
        {"a domain with an escape character", file(R"("sites":[{"domain":"a\u001b[2J.example","userAgent":"x"}])"),
         {"sites, entry 1 (\"a\\u001b[2J.example\"), field \"domain\"", "an escape character"}},
        {"the same site twice, written differently",
         file(R"("sites":[{"domain":"Shop.Example.com","userAgent":"x"},{"domain":"https://shop.example.com/cart","userAgent":"y"}])"),
         {"sites, entry 2 (\"https://shop.example.com/cart\"), field \"domain\": entry 1 (\"Shop.Example.com\") names the "
          "same site, shop.example.com"}},
        {"a viewport that is no raw value", file(R"("sites":[{"domain":"a.example","userAgent":"x","viewport":"mobile"}])"),
         {"sites, entry 1 (\"a.example\"), field \"viewport\": must be \"Desktop\", \"Tablet\", \"Mobile\""}},
        {"10 MB of entries", manySites(150000), {"field \"sites\": the file holds 150000 per-site entries",
                                                 "applies at most 50000"}},
        {"more than any settings file holds", std::string(kSettingsFileMaxBytes + 1, ' '), {"larger than 32 MiB"}},
        {"a preset without a name", file(R"("presets":{"custom":[{"name":"  ","imageName":"star","userAgent":"x"}]})"),
         {"presets.custom, entry 1, field \"name\": a preset's name must not be empty"}},
        {"a preset without a user agent", file(R"("presets":{"custom":[{"name":"Mine","imageName":"star"}]})"),
         {"presets.custom, entry 1 (\"Mine\"), field \"userAgent\": is missing"}},
        {"a preset named like a built-in one",
         file(R"("presets":{"custom":[{"name":"OTHER browser","imageName":"star","userAgent":"x"}]})"),
         {"presets.custom, entry 1 (\"OTHER browser\"), field \"name\": a built-in preset is named \"Other Browser\""}},
        {"two presets of one name",
         file(R"("presets":{"custom":[{"name":"Work","userAgent":"x"},{"name":" WORK ","userAgent":"y"}]})"),
         {"presets.custom, entry 2 (\"WORK\"), field \"name\": entry 1 has the same name"}},
        {"an edit filed under no id", file(R"("presets":{"builtInEdits":{"safari":{"name":"S","userAgent":"x"}}})"),
         {"presets.builtInEdits, entry 1 (\"safari\")", "which is no preset's id"}},
        {"an edit that empties a shipped user agent",
         file(R"("presets":{"builtInEdits":{"11111111-1111-4111-8111-111111111111":{"name":"S","userAgent":""}}})"),
         {"presets.builtInEdits, entry 1 (\"S\"), field \"userAgent\": the user agent must not be empty"}},
        {"an exception that is not true or false",
         file(R"("sites":[{"domain":"a.example","userAgent":"","own":"yes"}])"),
         {"sites, entry 1 (\"a.example\"), field \"own\": must be true or false, not text"}},
        {"an entry that is not the browser's own, without a user agent",
         file(R"("sites":[{"domain":"a.example","own":false}])"),
         {"sites, entry 1 (\"a.example\"), field \"userAgent\": is missing"}},
        {"a container's user agent with a line break",
         file(R"("containers":[{"name":"Work","userAgent":"two\nlines"}])"),
         {"containers, entry 1 (\"Work\"), field \"userAgent\"", "holds a line break"}},
        {"a container without a name", file(R"("containers":[{"name":"   ","userAgent":"x"}])"),
         {"containers, entry 1 (\"   \"): the container has no name"}},
        {"a container named twice",
         file(R"("containers":[{"name":"Work","userAgent":"x"},{"name":" Work ","own":true}])"),
         {"containers, entry 2 (\" Work \"): an earlier entry is for the same container"}},
        {"a container's colour that is no colour's name",
         file(R"("containers":[{"name":"Work","userAgent":"x","color":"#ff0000"}])"),
         {"containers, entry 1 (\"Work\"): the colour is not a colour's name"}},
        {"a container member of no version 1 file", file(R"("containers":[{"name":"Work","userAgent":"x","icon":"briefcase"}])"),
         {"containers, entry 1 (\"Work\"), field \"icon\": is no member of a container entry"}},
        {"more containers than the extension applies", manyContainers(kContainerLimit + 1),
         {"containers, entry 101 (\"Container 100\"): the list may hold 100 containers"}},
        {"an accepted update with a line break",
         file(R"js("presets":{"acceptedUpdates":{"Google Chrome 145 (iOS)":"CriOS/147\n"}})js"),
         {"presets.acceptedUpdates, entry 1 (\"Google Chrome 145 (iOS)\")", "holds a line break"}},
    };

    // The store is full, so that a replace that went ahead in spite of the problems would have
    // something to destroy.
    auto s = makeStore();
    fillWithEverything(*s);
    // This comes before the image is taken, so that outstanding work from filling the store is not
    // mistaken for a change made by an import.
    ASSERT_TRUE(s->store->synchronize().ok());
    const auto image = imageOf(*s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto mode : {ImportMode::merge, ImportMode::replace}) {
            const auto plan = s->transfer.plan(c.text, mode);
            EXPECT_FALSE(plan.ok());
            const auto said = plan.problemText();
            // The parts are searched one by one, so the text around them may change without
            // touching the table.
            for (const auto& part : c.said) EXPECT_NE(said.find(part), std::string::npos) << said;
            // Applying what cannot be imported takes no backup and writes nothing.
            EXPECT_FALSE(s->transfer.apply(plan, BackupReason::import).result.ok());
            // The image dates from before the first case and is shared by them all, so a write in
            // one case also fails the cases after it. Using EXPECT_TRUE with == keeps a failure
            // from printing whole database files.
            EXPECT_TRUE(imageOf(*s) == image);
        }
    }
}

// Thirty entries with the domain "*.com" give one problem each. Twenty are kept in the list,
// problemCount still says 30, and the text closes with the difference of 10.
TEST_F(TransferTest, ALargeFileSaysAtMostTwentyProblemsAndCountsTheRest) {
    std::string sites;
    for (int i = 0; i < 30; ++i) sites += (i ? "," : "") + std::string(R"({"domain":"*.com","userAgent":"x"})");
    auto s = makeStore();
    const auto plan = s->transfer.plan(file("\"sites\":[" + sites + "]"), ImportMode::merge);
    EXPECT_EQ(plan.problems.size(), kMaxReportedProblems);
    EXPECT_EQ(plan.problemCount, 30u);
    EXPECT_NE(plan.problemText().find("(and 10 more problems)"), std::string::npos);
}

TEST_F(TransferTest, AnExportIsWrittenWholeAndPrivateAndSaysWhatItCouldNotRead) {
    auto s = makeStore();
    fillWithEverything(*s);
    // Replaces the custom presets with a row of a type the program does not read, so the export
    // has one key it must name and leave out.
    writeForeignRow(s->database(), "CustomPresets", "'array'", "'[\"a\"]'");
    TemporaryDirectory out;
    const auto path = out.path() / "settings.json";
    // An older file with wider permissions is already there, so the test shows that the export
    // replaces both its content and its mode.
    writeFile(path, "an older export");
    ::chmod(path.c_str(), 0644);
    const auto written = s->transfer.exportToFile(path);
    ASSERT_TRUE(written.result.ok()) << written.result.reason();
    EXPECT_EQ(written.unreadable, std::vector<std::string>{"CustomPresets"});
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries. What remains must be reading
    // and writing for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Nothing but the file itself is left in the folder.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out.path())) names.push_back(entry.path().filename());
    // A temporary file left over from the writing would appear as a second name.
    EXPECT_EQ(names, std::vector<std::string>{"settings.json"});
    const auto decoded = decodeSettingsFile(readFile(path));
    ASSERT_TRUE(decoded.data);
    // The unreadable key is absent from the file, not written as an empty list, so the file does
    // not claim that there were no custom presets. The sites and containers are still exported in
    // full.
    EXPECT_FALSE(decoded.data->presets.custom.has_value());
    EXPECT_EQ(decoded.data->sites->size(), 4u);
    EXPECT_EQ(decoded.data->containers->size(), 3u);

    // A folder that is not there: the reason, and nothing written.
    const auto missing = s->transfer.exportToFile(out.path() / "missing" / "settings.json");
    EXPECT_FALSE(missing.result.ok());
    // The folder's name, "missing", has to appear in the reason, so a person can see which path
    // failed.
    EXPECT_NE(missing.result.reason().find("missing"), std::string::npos) << missing.result.reason();
}

TEST_F(TransferTest, AFileWrittenByHandNeedsOnlyFormatAndVersion) {
    auto s = makeStore();
    const auto plan = s->transfer.plan(
        file(R"("sites":[{"domain":"example.com","userAgent":"x"}],
                "presets":{"custom":[{"name":" Mine ","userAgent":"Mine/1.0"}]})"),
        ImportMode::merge);
    ASSERT_TRUE(plan.ok()) << plan.problemText();
    ASSERT_TRUE(s->transfer.apply(plan, BackupReason::import).result.ok());
    // The store held no sites before, so a merge leaves exactly the one from the file.
    EXPECT_EQ(s->settings.siteSettings().size(), 1u);
    const auto custom = s->presets->customPresets();
    ASSERT_EQ(custom.size(), 1u);
    EXPECT_EQ(custom[0].name, "Mine");  // stored trimmed, as the library stores names
    // The image name was left out of the file. It is taken as empty text and is not a problem.
    EXPECT_EQ(custom[0].imageName, "");
}

} // namespace
} // namespace vesmara::test

namespace vesmara::test {
namespace {

// The example files the schema test holds against the JSON Schema: the
// program takes the good one and refuses the others (settings_file_schema
// checks that the schema refuses them too).
TEST_F(TransferTest, TheExampleFilesAreTakenOrRefusedAsTheSchemaSays) {
    // One store serves all the files, because this test only plans and applies nothing.
    auto s = makeStore();
    const auto moved = s->transfer.plan(readFile(testData("transfer/moved-settings.json")), ImportMode::merge);
    EXPECT_TRUE(moved.ok()) << moved.problemText();
    const auto own = s->transfer.plan(readFile(testData("transfer/exceptions-and-containers.json")), ImportMode::merge);
    ASSERT_TRUE(own.ok()) << own.problemText();
    // at() throws on an empty list, so a file that lost its entries fails here instead of reading
    // past the end.
    EXPECT_TRUE(own.file->sites->at(0).own);
    EXPECT_EQ(own.file->containers->size(), 2u);
    int refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testData("transfer/refused"))) {
        const auto plan = s->transfer.plan(readFile(entry.path()), ImportMode::merge);
        EXPECT_FALSE(plan.ok()) << entry.path();
        ++refused;
    }
    // Without this count an empty folder would pass, as the loop would have checked nothing.
    EXPECT_GE(refused, 5);
}

} // namespace
} // namespace vesmara::test
