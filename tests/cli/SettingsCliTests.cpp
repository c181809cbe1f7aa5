#include "CliTestSupport.h"
#include "SafariWebExtensionHandler.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vesmara {
namespace {

using Json = nlohmann::json;

class SettingsCli : public test::CliTest {};

TEST_F(SettingsCli, AUserAgentThatIsNotOneLineIsAUsageError) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"global", "set", "--user-agent", "Mozilla/5.0 Chrome/199.0\r\nX-Evil: 1"},
          {"sites", "add", "a.example", "--user-agent", "A\nB"},
          {"presets", "add", "--name", "Broken", "--user-agent", "A\tB"}}) {
        const auto result = cli(args);
        EXPECT_EQ(result.exitStatus, 2) << args[0];
        EXPECT_NE(result.standardError.find("a user agent is one line of text"), std::string::npos) << result.standardError;
    }
    EXPECT_EQ(cli({"global", "show"}).standardOutput, "User agent: \nViewport: Default\nAutomatic refresh: off\n");
    EXPECT_EQ(cli({"sites", "list"}).standardOutput, "");
}

// The domain is stored as typed; a text that gives the browser no host name
// is refused with the editor's words, as a usage error.
TEST_F(SettingsCli, ADomainThatMatchesNoSiteIsRefused) {
    struct Case {
        std::string domain;
        bool refused;
    } cases[] = {{"https://Shop.Example.com/path", false}, {"192.168.1.2", false}, {"https://", true},
                 {"exa mple.com", true}, {"a.123", true}, {"\u3002com", true}, {"a..com", true}};
    std::string expected;
    for (const auto& c : cases) {
        const auto added = cli({"sites", "add", c.domain, "--user-agent", "A/1"});
        EXPECT_EQ(added.exitStatus, c.refused ? 2 : 0) << c.domain;
        EXPECT_EQ(added.standardError.find("\"" + c.domain + "\": This matches no site") != std::string::npos, c.refused)
            << c.domain << ": " << added.standardError;
        if (!c.refused) expected += c.domain + "\tDefault\tA/1\n";
    }
    EXPECT_EQ(cli({"sites", "list"}).standardOutput, expected);
}

// Control characters (an escape sequence above all) never reach the store
// from here, and what another writer stored is printed escaped, never raw.
TEST_F(SettingsCli, ControlCharactersInDomainsAreRefusedAndPrintedEscaped) {
    for (const std::string domain : {"a.example\x1b[2J", "b\xC2\x9B" "31m.example", "exa\tmple.com"}) {
        const auto added = cli({"sites", "add", domain, "--user-agent", "A"});
        EXPECT_EQ(added.exitStatus, 2) << added.standardError;
        EXPECT_NE(added.standardError.find("a domain is one line of text"), std::string::npos) << added.standardError;
        EXPECT_EQ(added.standardError.find_first_of("\x1b\t"), std::string::npos) << "the message escapes them";
        EXPECT_EQ(added.standardError.find("\xC2\x9B"), std::string::npos);
    }
    EXPECT_EQ(cli({"sites", "list"}).standardOutput, "") << "nothing stored";

    // As another writer might have stored them.
    ASSERT_EQ(cli({"sites", "add", "a.example", "--user-agent", "A"}).exitStatus, 0);
    sqlite3* db = nullptr;
    const auto database = config.path() / "group.org.vesmara.Vesmara" / "defaults.sqlite3";
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           R"(UPDATE defaults SET value = '[{"domain":"a.example\u001b]0;owned\u0007","userAgent":"A\u009b2J\u007f"},)"
                           R"({"domain":"back\\slash.example","userAgent":"B"}]' WHERE key = 'SiteSettings')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(cli({"sites", "list"}).standardOutput,
              "a.example\\u001b]0;owned\\u0007\tDefault\tA\\u009b2J\\u007f\n"
              "back\\\\slash.example\tDefault\tB\n");
    const auto json = cli({"sites", "list", "--json"}).standardOutput;
    for (const char* raw : {"\x1b", "\x07", "\x7f", "\xC2\x9B"})
        EXPECT_EQ(json.find(raw), std::string::npos) << json;
    const auto list = Json::parse(json);
    EXPECT_EQ(list[0]["domain"], "a.example\x1b]0;owned\x07") << "the same text, escaped as JSON";
    EXPECT_EQ(list[0]["userAgent"], "A\xC2\x9B" "2J\x7f");
    EXPECT_EQ(list[1]["domain"], "back\\slash.example");
}

TEST_F(SettingsCli, AnUnreadableListIsReportedAndKeptBeforeItIsReplaced) {
    ASSERT_EQ(cli({"sites", "add", "a.example", "--user-agent", "A"}).exitStatus, 0);
    sqlite3* db = nullptr;
    const auto database = config.path() / "group.org.vesmara.Vesmara" / "defaults.sqlite3";
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           R"(UPDATE defaults SET value = '[{"domain":"a.example","userAgent":"A","viewport":"Watch"}]' )"
                           R"(WHERE key = 'SiteSettings')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    const auto listed = cli({"sites", "list"});
    EXPECT_EQ(listed.exitStatus, 1);
    EXPECT_NE(listed.standardError.find("cannot be read"), std::string::npos) << listed.standardError;

    const auto added = cli({"sites", "add", "b.example", "--user-agent", "B"});
    EXPECT_EQ(added.exitStatus, 0);
    const std::string note = "vesmara-cli: your per-site list could not be read; a copy was kept in ";
    ASSERT_EQ(added.standardError.rfind(note, 0), 0u) << added.standardError;
    const std::string kept = added.standardError.substr(note.size(), added.standardError.size() - note.size() - 1);
    EXPECT_NE(test::readFile(kept).find("Watch"), std::string::npos) << kept;
    EXPECT_EQ(cli({"sites", "list"}).standardOutput, "b.example\tDefault\tB\n");
}

// A newer version or another program may store the list as something
// else than text. It is not read, so it is not taken for an empty list:
// listing fails and prints nothing, and the next change keeps the value
// beside the store before it replaces it.
TEST_F(SettingsCli, AListOfAnotherTypeIsReportedAndKeptBeforeItIsReplaced) {
    const auto database = config.path() / "group.org.vesmara.Vesmara" / "defaults.sqlite3";
    const std::string list = R"([{"domain":"a.example","userAgent":"A"},{"domain":"b.example","userAgent":"B"}])";
    const struct {
        const char* type;  // SQL
        const char* named;
    } cases[] = {{"'array'", "\"array\""}, {"'json'", "\"json\""}, {"'String'", "\"String\""}, {"7", "\"7\""},
                 {"'a\x1b[2Jb'", "a value of an unknown type"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(cli({"sites", "list"}).exitStatus, 0);  // makes the store
        test::writeForeignRow(database, "SiteSettings", c.type, "'" + list + "'");
        for (const std::vector<std::string>& args : {std::vector<std::string>{"sites", "list"}, {"sites", "list", "--json"}}) {
            const auto listed = cli(args);
            EXPECT_EQ(listed.exitStatus, 1) << args.back();
            EXPECT_EQ(listed.standardOutput, "") << "no empty list to take for the stored one";
            EXPECT_NE(listed.standardError.find("the stored per-site list cannot be read (it is stored as " +
                                                std::string(c.named) + ", not as text"),
                      std::string::npos)
                << listed.standardError;
        }

        const auto added = cli({"sites", "add", "c.example", "--user-agent", "C"});
        EXPECT_EQ(added.exitStatus, 0);
        const std::string note = "vesmara-cli: your per-site list could not be read; a copy was kept in ";
        ASSERT_EQ(added.standardError.rfind(note, 0), 0u) << added.standardError;
        const std::filesystem::path kept =
            added.standardError.substr(note.size(), added.standardError.size() - note.size() - 1);
        EXPECT_EQ(kept.parent_path(), database.parent_path());
        EXPECT_EQ(test::readFile(kept), list) << "both entries kept";
        EXPECT_EQ(cli({"sites", "list"}).standardOutput, "c.example\tDefault\tC\n");
        std::filesystem::remove_all(database.parent_path());
    }
}

// What only reads works where the store cannot be written (a read-only
// file system here); a change fails with the reason.
TEST_F(SettingsCli, ReadingCommandsWorkOnAStoreThatCannotBeWritten) {
    const auto folder = config.path() / "group.org.vesmara.Vesmara";
    for (const bool withLogFiles : {true, false}) {
        SCOPED_TRACE(withLogFiles ? "with its log files" : "without log files");
        std::filesystem::remove_all(folder);
        ASSERT_EQ(cli({"sites", "add", "a.example", "--user-agent", "A"}).exitStatus, 0);
        ASSERT_EQ(cli({"global", "set", "--user-agent", "G/1"}).exitStatus, 0);
        ASSERT_EQ(cli({"presets", "add", "--name", "Mine", "--user-agent", "M/1"}).exitStatus, 0);
        if (!withLogFiles) {
            std::filesystem::remove(folder / "defaults.sqlite3-wal");
            std::filesystem::remove(folder / "defaults.sqlite3-shm");
        }
        const test::ReadOnlyView view(folder);
        auto readOnly = [&](std::vector<std::string> args) {
            args.insert(args.begin(), test::builtExecutable("vesmara-cli").string());
            return test::runProcess(args, "", environment, [&] {
                ::alarm(30);
                return view.enter();
            });
        };
        const auto listed = readOnly({"sites", "list"});
        if (listed.exitStatus == test::ReadOnlyView::unavailable)
            GTEST_SKIP() << "this system lets no process mount a folder read-only for itself";
        EXPECT_EQ(listed.exitStatus, 0) << listed.standardError;
        EXPECT_EQ(listed.standardOutput, "a.example\tDefault\tA\n");
        const auto json = readOnly({"sites", "list", "--json"});
        EXPECT_EQ(json.exitStatus, 0) << json.standardError;
        EXPECT_EQ(Json::parse(json.standardOutput).size(), 1u);
        const auto shown = readOnly({"global", "show"});
        EXPECT_EQ(shown.exitStatus, 0) << shown.standardError;
        EXPECT_EQ(lines(shown.standardOutput).front(), "User agent: G/1");
        const auto presets = readOnly({"presets", "list"});
        EXPECT_EQ(presets.exitStatus, 0) << presets.standardError;
        EXPECT_EQ(firstColumn(presets.standardOutput).back(), "Mine");

        const auto added = readOnly({"sites", "add", "b.example", "--user-agent", "B"});
        EXPECT_EQ(added.exitStatus, 1);
        EXPECT_EQ(added.standardError.rfind("vesmara-cli: cannot save settings: ", 0), 0u) << added.standardError;
        EXPECT_NE(added.standardError.find("Read-only file system"), std::string::npos) << added.standardError;
        EXPECT_EQ(cli({"sites", "list"}).standardOutput, "a.example\tDefault\tA\n");
    }
}

// A named pipe where SQLite keeps its journal held the command line and the
// host until something wrote into it. Both end at once with the reason (the
// alarm only ends a program that would hang).
TEST_F(SettingsCli, ANamedPipeBesideTheStoreIsRefusedAtOnce) {
    ASSERT_EQ(cli({"sites", "add", "a.example", "--user-agent", "A"}).exitStatus, 0);
    const auto journal = config.path() / "group.org.vesmara.Vesmara" / "defaults.sqlite3-journal";
    ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0);
    const auto withAlarm = [] {
        ::alarm(20);
        return true;
    };
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"sites", "list"}, {"sites", "add", "b.example", "--user-agent", "B"}}) {
        std::vector<std::string> argv{test::builtExecutable("vesmara-cli").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto result = test::runProcess(argv, "", environment, withAlarm);
        ASSERT_NE(result.exitStatus, -1) << args[1] << " did not end";
        EXPECT_EQ(result.exitStatus, 1) << args[1];
        EXPECT_NE(result.standardError.find(journal.string() + " is a named pipe (FIFO), not a regular file"),
                  std::string::npos)
            << result.standardError;
    }
    const auto host = test::runProcess({test::builtExecutable("vesmara-extension").string()},
                                       test::frame(R"({"function":"getSettings"})"), environment, withAlarm);
    EXPECT_NE(host.exitStatus, -1) << "the host did not end";

    std::filesystem::remove(journal);
    EXPECT_EQ(cli({"sites", "list"}).standardOutput, "a.example\tDefault\tA\n");
}

TEST_F(SettingsCli, ProgramsWritingAtOnceLoseNothing) {
    // Two command lines add sites, two add presets, the host saves the
    // global user agent meanwhile, and a popup adds sites its way (read the
    // list, add to it, save it against the list read, again when refused),
    // each in a process of its own.
    ASSERT_EQ(cli({"sites", "list"}).exitStatus, 0);
    constexpr int perWriter = 12;
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (const char* prefix : {"a", "b"}) {
        writers.emplace_back([&, prefix] {
            for (int i = 0; i < perWriter; ++i)
                if (cli({"sites", "add", std::string(prefix) + std::to_string(i) + ".example", "--user-agent", "UA"}).exitStatus != 0)
                    ++failures;
        });
        writers.emplace_back([&, prefix] {
            for (int i = 0; i < perWriter; ++i)
                if (cli({"presets", "add", "--name", std::string(prefix) + std::to_string(i), "--user-agent", "P"}).exitStatus != 0)
                    ++failures;
        });
    }
    writers.emplace_back([&] {
        for (int i = 0; i < perWriter; ++i)
            host(R"({"function":"saveSettings","userAgent":"Global/)" + std::to_string(i) + R"("})");
    });
    writers.emplace_back([&] {
        for (int i = 0; i < perWriter; ++i) {
            for (int attempt = 0;; ++attempt) {
                const auto read = Json::parse(host(R"({"function":"getSettings"})"))["message"];
                const std::string text = read.value("siteSettings", "");
                Json list = text.empty() ? Json::array() : Json::parse(text);
                std::string domain = "p";  // appended, not "p" + ...: GCC 12 -O3 -Wrestrict false positive
                domain += std::to_string(i);
                domain += ".example";
                list.push_back({{"domain", domain}, {"userAgent", "UA"}});
                const Json save = {{"function", "saveSettings"}, {"siteSettings", list.dump()},
                                   {"siteSettingsBase", siteListFingerprint(text)}};
                if (host(save.dump()).find("siteSettingsChanged") == std::string::npos) break;
                if (attempt == 50) {
                    ++failures;
                    break;
                }
            }
        }
    });
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(failures, 0);

    EXPECT_EQ(lines(cli({"sites", "list"}).standardOutput).size(), 3u * perWriter);
    const auto presets = Json::parse(cli({"presets", "list", "--json"}).standardOutput);
    std::size_t custom = 0;
    for (const auto& preset : presets) custom += preset["name"].get<std::string>().size() <= 3 ? 1 : 0;
    EXPECT_EQ(custom, 2u * perWriter);
    const auto published = Json::parse(Json::parse(host(R"({"function":"getPresets"})"))["message"]["presets"].get<std::string>());
    EXPECT_EQ(published.size(), presets.size()) << "the published list has every preset";
    EXPECT_EQ(cli({"global", "show"}).standardOutput.rfind("User agent: Global/" + std::to_string(perWriter - 1), 0), 0u);
}

TEST_F(SettingsCli, ALockedStoreIsReportedAfterTheBusyTimeout) {
    ASSERT_EQ(cli({"sites", "list"}).exitStatus, 0);  // creates the store
    // Another writer holds the store for longer than the command waits.
    sqlite3* other = nullptr;
    const auto database = config.path() / "group.org.vesmara.Vesmara" / "defaults.sqlite3";
    ASSERT_EQ(sqlite3_open(database.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto locked = cli({"sites", "add", "locked.example", "--user-agent", "X"});
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_EQ(locked.exitStatus, 1);
    EXPECT_EQ(locked.standardError, "vesmara-cli: cannot save settings: database is locked\n");
    EXPECT_EQ(cli({"sites", "list"}).standardOutput, "") << "nothing was stored";
    EXPECT_EQ(cli({"sites", "add", "locked.example", "--user-agent", "X"}).exitStatus, 0) << "free again";
}

TEST_F(SettingsCli, GlobalSettingsReachTheHost) {
    EXPECT_EQ(cli({"global", "show"}).standardOutput, "User agent: \nViewport: Default\nAutomatic refresh: off\n");
    ASSERT_EQ(cli({"global", "set", "--user-agent", "Agent/2.0 (x/y)", "--viewport", "tablet"}).exitStatus, 0);
    EXPECT_EQ(cli({"global", "show"}).standardOutput, "User agent: Agent/2.0 (x/y)\nViewport: Tablet\nAutomatic refresh: off\n");

    const auto settings = Json::parse(host(R"({"function":"getSettings"})"))["message"];
    EXPECT_EQ(settings["userAgent"], "Agent/2.0 (x/y)");
    EXPECT_EQ(settings["globalViewport"], "Tablet");
    EXPECT_EQ(host(R"({"function":"shouldExtensionUpdate"})"), R"({"message":{"shouldExtensionUpdate":true}})");
}

TEST_F(SettingsCli, AutomaticRefreshIsSwitchedAsTheAppSwitchesIt) {
    const std::string raisedFlag = R"({"message":{"shouldExtensionUpdate":true}})";
    for (const char* value : {"on", "off", "ON"}) {
        host(R"({"function":"hasExtensionUpdated"})");  // the extension applied everything so far
        ASSERT_EQ(cli({"global", "set", "--auto-refresh", value}).exitStatus, 0) << value;
        const bool on = std::string(value) != "off";
        EXPECT_EQ(lines(cli({"global", "show"}).standardOutput).back(),
                  std::string("Automatic refresh: ") + (on ? "on" : "off"));
        EXPECT_EQ(Json::parse(host(R"({"function":"getSettings"})"))["message"]["autoRefreshEnabled"], on ? "true" : "false");
        EXPECT_EQ(host(R"({"function":"shouldExtensionUpdate"})"), raisedFlag) << value;
    }

    host(R"({"function":"hasExtensionUpdated"})");
    for (const char* wrong : {"yes", "", "1"}) {
        const auto refused = cli({"global", "set", "--auto-refresh", wrong});
        EXPECT_EQ(refused.exitStatus, 2) << wrong;
        EXPECT_NE(refused.standardError.find("--auto-refresh takes on or off"), std::string::npos) << refused.standardError;
    }
    EXPECT_EQ(lines(cli({"global", "show"}).standardOutput).back(), "Automatic refresh: on");
    EXPECT_EQ(host(R"({"function":"shouldExtensionUpdate"})"), R"({"message":{"shouldExtensionUpdate":false}})")
        << "a refused command writes nothing";
}

TEST_F(SettingsCli, PickingAPresetFillsPlaceholdersAndTakesItsViewport) {
    ASSERT_EQ(cli({"global", "set", "--viewport", "desktop"}).exitStatus, 0);
    ASSERT_EQ(cli({"global", "set", "--preset", "Safari (iOS)"}).exitStatus, 0);
    auto shown = cli({"global", "show"}).standardOutput;
    EXPECT_NE(shown.find("iPhone OS 18_5 like Mac OS X"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Viewport: Mobile"), std::string::npos);

    // A preset without a viewport clears it; an explicit --viewport wins.
    ASSERT_EQ(cli({"presets", "add", "--name", "Plain", "--user-agent", "Plain/1"}).exitStatus, 0);
    ASSERT_EQ(cli({"global", "set", "--preset", "Plain"}).exitStatus, 0);
    EXPECT_EQ(cli({"global", "show"}).standardOutput, "User agent: Plain/1\nViewport: Default\nAutomatic refresh: off\n");
    ASSERT_EQ(cli({"global", "set", "--preset", "Plain", "--viewport", "mobile"}).exitStatus, 0);
    EXPECT_EQ(cli({"global", "show"}).standardOutput, "User agent: Plain/1\nViewport: Mobile\nAutomatic refresh: off\n");

    // Hidden presets are not in the menu.
    auto hidden = cli({"global", "set", "--preset", "Firefox (Windows)"});
    EXPECT_EQ(hidden.exitStatus, 1);
    EXPECT_NE(hidden.standardError.find("hidden presets are not offered"), std::string::npos);
}

TEST_F(SettingsCli, SitesKeepOrderAndRefuseDuplicates) {
    ASSERT_EQ(cli({"sites", "add", "Example.com", "--user-agent", "A/1"}).exitStatus, 0);
    ASSERT_EQ(cli({"sites", "add", "shop.example.com", "--user-agent", "B/1", "--viewport", "mobile"}).exitStatus, 0);
    ASSERT_EQ(cli({"sites", "add", "other.example", "--preset", "Google Chrome 144 (macOS)"}).exitStatus, 0);

    // The same site however it is written: the extension would apply only
    // the first entry.
    for (const char* same : {"Example.com", "example.com", "https://EXAMPLE.com/path", "*.example.com"}) {
        auto duplicate = cli({"sites", "add", same, "--user-agent", "C/1"});
        EXPECT_EQ(duplicate.exitStatus, 1) << same;
        EXPECT_NE(duplicate.standardError.find("This Site Is Already Listed"), std::string::npos) << duplicate.standardError;
    }

    ASSERT_EQ(cli({"sites", "edit", "shop.example.com", "--user-agent", "B/2"}).exitStatus, 0);
    auto list = Json::parse(cli({"sites", "list", "--json"}).standardOutput);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1], Json::parse(R"({"domain":"shop.example.com","userAgent":"B/2","viewport":"Mobile"})"));
    EXPECT_EQ(list[2]["viewport"], "Desktop") << "the preset's viewport comes along";

    ASSERT_EQ(cli({"sites", "remove", "Example.com"}).exitStatus, 0);
    EXPECT_EQ(firstColumn(cli({"sites", "list"}).standardOutput),
              (std::vector<std::string>{"shop.example.com", "other.example"}));

    // The host hands the list to the extension with plain slashes.
    const auto settings = Json::parse(host(R"({"function":"getSettings"})"))["message"];
    EXPECT_EQ(Json::parse(settings["siteSettings"].get<std::string>())[1]["userAgent"].get<std::string>().find("\\"),
              std::string::npos);
    EXPECT_NE(settings["siteSettings"].get<std::string>().find("AppleWebKit/537.36"), std::string::npos);
}

// "The browser's own": stored so that readers without "own" see the
// browser's own user agent; an edit turns an entry into one and back.
TEST_F(SettingsCli, SitesMayKeepTheBrowsersOwnIdentity) {
    ASSERT_EQ(cli({"sites", "add", "bank.example", "--own"}).exitStatus, 0);
    ASSERT_EQ(cli({"sites", "add", "shop.example", "--user-agent", "A/1", "--viewport", "mobile"}).exitStatus, 0);
    EXPECT_EQ(cli({"sites", "list"}).standardOutput, "bank.example\tOwn\t\nshop.example\tMobile\tA/1\n");

    ASSERT_EQ(cli({"sites", "edit", "shop.example", "--own"}).exitStatus, 0);
    auto list = Json::parse(cli({"sites", "list", "--json"}).standardOutput);
    EXPECT_EQ(list[1], Json::parse(R"({"domain":"shop.example","userAgent":"","own":true})"))
        << "the user agent and viewport go with --own";

    auto needsAgent = cli({"sites", "edit", "shop.example", "--viewport", "tablet"});
    EXPECT_EQ(needsAgent.exitStatus, 2);
    EXPECT_NE(needsAgent.standardError.find("keeps the browser's own identity"), std::string::npos) << needsAgent.standardError;
    ASSERT_EQ(cli({"sites", "edit", "shop.example", "--user-agent", "B/1", "--viewport", "tablet"}).exitStatus, 0);
    list = Json::parse(cli({"sites", "list", "--json"}).standardOutput);
    EXPECT_EQ(list[1], Json::parse(R"({"domain":"shop.example","userAgent":"B/1","viewport":"Tablet"})"));

    // The host hands it on as stored.
    const auto settings = Json::parse(host(R"({"function":"getSettings"})"))["message"];
    EXPECT_EQ(Json::parse(settings["siteSettings"].get<std::string>())[0],
              Json::parse(R"({"domain":"bank.example","userAgent":"","own":true})"));
}

// --domain renames an entry in its place, under the rules of adding: a bad
// domain is a usage error, another entry's site a duplicate; the rest of
// the entry stays unless other options change it.
TEST_F(SettingsCli, SitesAreRenamedInPlaceUnderTheRulesOfAdding) {
    ASSERT_EQ(cli({"sites", "add", "Example.com", "--user-agent", "A/1"}).exitStatus, 0);
    ASSERT_EQ(cli({"sites", "add", "shop.exampel.com", "--user-agent", "B/1", "--viewport", "mobile"}).exitStatus, 0);
    ASSERT_EQ(cli({"sites", "add", "bank.exampel", "--own"}).exitStatus, 0);
    ASSERT_EQ(cli({"sites", "add", "last.example", "--user-agent", "D/1"}).exitStatus, 0);
    const auto before = cli({"sites", "list", "--json"}).standardOutput;

    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case refused[] = {
        {{"sites", "edit", "shop.exampel.com", "--domain", "EXAMPLE.com"}, 1, "This Site Is Already Listed"},
        {{"sites", "edit", "shop.exampel.com", "--domain", "https://example.com/shop"}, 1, "This Site Is Already Listed"},
        {{"sites", "edit", "shop.exampel.com", "--domain", "foo bar!"}, 2, "\"foo bar!\": This matches no site"},
        {{"sites", "edit", "shop.exampel.com", "--domain", "a..example"}, 2, "\"a..example\": This matches no site"},
        {{"sites", "edit", "shop.exampel.com", "--domain", "shop\x1b[2J.example"}, 2,
         "\"shop\\u001b[2J.example\": a domain is one line of text"},
        {{"sites", "edit", "shop.exampel.com", "--domain", ""}, 2, "the domain must not be empty"},
        {{"sites", "edit", "shop.exampel.com", "--domain"}, 2, "--domain needs a value"},
        {{"sites", "edit", "missing.example", "--domain", "new.example"}, 1, "no site setting for \"missing.example\""},
        {{"sites", "edit", "shop.exampel.com"}, 2, "needs --domain, --user-agent, --preset, --viewport or --own"},
    };
    for (const auto& c : refused) {
        auto result = cli(c.args);
        EXPECT_EQ(result.exitStatus, c.status) << c.args.back();
        EXPECT_NE(result.standardError.find(c.message), std::string::npos) << c.args.back() << ": " << result.standardError;
        EXPECT_EQ(cli({"sites", "list", "--json"}).standardOutput, before) << "refused: nothing changed";
    }

    // Renamed in place, keeping the user agent and viewport, or the
    // browser's own; another letter case of its own site is no duplicate.
    ASSERT_EQ(cli({"sites", "edit", "shop.exampel.com", "--domain", "shop.example.com"}).exitStatus, 0);
    ASSERT_EQ(cli({"sites", "edit", "bank.exampel", "--domain", "bank.example"}).exitStatus, 0);
    ASSERT_EQ(cli({"sites", "edit", "Example.com", "--domain", "example.com", "--user-agent", "A/2"}).exitStatus, 0);
    EXPECT_EQ(Json::parse(cli({"sites", "list", "--json"}).standardOutput), Json::parse(R"([
        {"domain":"example.com","userAgent":"A/2"},
        {"domain":"shop.example.com","userAgent":"B/1","viewport":"Mobile"},
        {"domain":"bank.example","userAgent":"","own":true},
        {"domain":"last.example","userAgent":"D/1"}])"));
    EXPECT_EQ(host(R"({"function":"shouldExtensionUpdate"})"), R"({"message":{"shouldExtensionUpdate":true}})");
}

// Containers by their name as Firefox shows it: set adds or replaces in
// place, --own drops the user agent and layout, the host hands the list on.
TEST_F(SettingsCli, ContainersAreListedSetAndRemovedByName) {
    EXPECT_EQ(cli({"containers", "list"}).standardOutput, "");
    EXPECT_EQ(cli({"containers", "list", "--json"}).standardOutput, "[]\n");
    ASSERT_EQ(cli({"containers", "set", "Work", "--user-agent", "Work/1.0", "--viewport", "mobile"}).exitStatus, 0);
    ASSERT_EQ(cli({"containers", "set", " Banking ", "--own"}).exitStatus, 0);
    ASSERT_EQ(cli({"containers", "set", "Shopping", "--preset", "Default (Don't Change)"}).exitStatus, 2)
        << "a container's entry needs a user agent, as a site's does";
    EXPECT_EQ(cli({"containers", "list"}).standardOutput, "Work\tMobile\tWork/1.0\t\nBanking\tOwn\t\t\n");

    ASSERT_EQ(cli({"containers", "set", "Work", "--user-agent", "Work/2.0"}).exitStatus, 0);
    auto list = Json::parse(cli({"containers", "list", "--json"}).standardOutput);
    EXPECT_EQ(list, Json::parse(R"([{"name":"Work","userAgent":"Work/2.0"},{"name":"Banking","own":true,"userAgent":""}])"))
        << "replaced in place, the viewport with it";

    const auto settings = Json::parse(host(R"({"function":"getSettings"})"))["message"];
    EXPECT_EQ(Json::parse(settings["containerSettings"].get<std::string>()), list);

    ASSERT_EQ(cli({"containers", "remove", "Work"}).exitStatus, 0);
    EXPECT_EQ(cli({"containers", "list"}).standardOutput, "Banking\tOwn\t\t\n");

    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{"containers", "set", "Work"}, 2, "needs --user-agent, --preset or --own"},
        {{"containers", "set", "Work", "--own", "--viewport", "mobile"}, 2, "without --user-agent, --preset or --viewport"},
        {{"containers", "set", "   ", "--user-agent", "A/1"}, 2, "the container has no name"},
        {{"containers", "set", "Wo\x1brk", "--user-agent", "A/1"}, 2, "\"Wo\\u001brk\": the container's name holds a control character"},
        {{"containers", "set", "Work", "--user-agent", "A\nB"}, 2, "the user agent holds a control character"},
        {{"containers", "set", "Work", "--user-agent", std::string(4097, 'a')}, 2, "longer than 4096 bytes"},
        {{"containers", "set", "Work", "--preset", "No Such Preset"}, 1, "no preset in the preset menu"},
        {{"containers", "remove", "Work"}, 1, "no container setting for \"Work\""},
        {{"containers", "rename", "Work"}, 2, "unknown containers command"},
        {{"containers"}, 2, "containers needs a command"},
    };
    for (const auto& c : cases) {
        auto result = cli(c.args);
        EXPECT_EQ(result.exitStatus, c.status) << c.args[1];
        EXPECT_NE(result.standardError.find(c.message), std::string::npos) << c.args[1] << ": " << result.standardError;
    }

    // A list that cannot be read prints nothing, exits 1, and is kept
    // before a change replaces it.
    ASSERT_EQ(cli({"containers", "set", "Work", "--user-agent", "A/1"}).exitStatus, 0);
    sqlite3* db = nullptr;
    const auto database = config.path() / "group.org.vesmara.Vesmara" / "defaults.sqlite3";
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE defaults SET value = '[{' WHERE key = 'ContainerSettings'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    auto unreadable = cli({"containers", "list"});
    EXPECT_EQ(unreadable.exitStatus, 1);
    EXPECT_EQ(unreadable.standardOutput, "");
    auto replaced = cli({"containers", "set", "Work", "--user-agent", "A/1"});
    EXPECT_EQ(replaced.exitStatus, 0);
    EXPECT_NE(replaced.standardError.find("a copy was kept in"), std::string::npos) << replaced.standardError;
}

TEST_F(SettingsCli, Errors) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{"global", "set"}, 2, "needs --user-agent, --preset, --viewport or --auto-refresh"},
        {{"global", "set", "--user-agent", "a", "--preset", "b"}, 2, "not both"},
        {{"global", "set", "--viewport", "wide"}, 2, "viewport must be"},
        {{"sites", "add", "a.example"}, 2, "needs --user-agent, --preset or --own"},
        {{"sites", "add", "a.example", "--own", "--user-agent", "A/1"}, 2, "without --user-agent, --preset or --viewport"},
        {{"sites", "add", "a.example", "--own", "--viewport", "mobile"}, 2, "without --user-agent, --preset or --viewport"},
        {{"sites", "edit", "missing.example", "--own"}, 1, "no site setting"},
        {{"sites", "add", "a.example", "--user-agent", ""}, 2, "must not be empty"},
        {{"sites", "add", "a.example", "--preset", "Default (Don't Change)"}, 2, "must not be empty"},
        {{"sites", "edit", "missing.example", "--user-agent", "x"}, 1, "no site setting"},
        {{"sites", "remove", "missing.example"}, 1, "no site setting"},
        {{"sites"}, 2, "sites needs a command"},
    };
    for (const auto& c : cases) {
        auto result = cli(c.args);
        EXPECT_EQ(result.exitStatus, c.status) << c.args[1];
        EXPECT_NE(result.standardError.find(c.message), std::string::npos) << c.args[1] << ": " << result.standardError;
    }
}

} // namespace
} // namespace vesmara
