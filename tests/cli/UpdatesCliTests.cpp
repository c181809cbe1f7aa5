#include "CliTestSupport.h"
#include "LoopbackServer.h"

#include "Model/AutomaticUpdates.h"
#include "Platform/Bundle.h"
#include "Platform/KeyValueStore.h"

#include <thread>

#include <nlohmann/json.hpp>

namespace vesmara {
namespace {

using Json = nlohmann::json;
using test::respond;

// Version sources on a loopback server, a few versions ahead of the shipped
// presets.
class UpdatesCli : public test::CliTest {
protected:
    test::LoopbackServer server;

    void SetUp() override {
        server.serve("/chrome", respond(200, R"({"mac":{"version":"148.0.7800.50","milestone":148},
            "android":{"version":"148.0.7800.41","milestone":148},"linux":{"version":"148.0.7800.50","milestone":148}})"));
        server.serve("/edge-desktop", respond(200, "<h2>Version 149.0.3900.1: May 1 (Beta)</h2>"
                                                   "<h2>Version 148.0.3800.12: March 3 (Stable)</h2>"));
        server.serve("/edge-mobile", respond(200, "<h2>Version 148.0.3800.20: March 5 (Stable)</h2>"));
        server.serve("/lookup?id=535886823", respond(200, R"({"resultCount":1,"results":[{"version":"148.0.7800.45"}]})"));
        server.serve("/lookup?id=1288723196", respond(200, R"({"resultCount":1,"results":[{"version":"148.3800.20"}]})"));
        server.serve("/lookup?id=284815942", respond(200, R"({"resultCount":1,"results":[{"version":"410.0.1"}]})"));
        environment.push_back("VESMARA_CHROME_VERSIONS_URL=" + server.url("/chrome"));
        environment.push_back("VESMARA_EDGE_DESKTOP_RELEASE_NOTES_URL=" + server.url("/edge-desktop"));
        environment.push_back("VESMARA_EDGE_MOBILE_RELEASE_NOTES_URL=" + server.url("/edge-mobile"));
        environment.push_back("VESMARA_APP_STORE_LOOKUP_URL=" + server.url("/lookup"));
    }

    std::vector<std::string> pendingNames() {
        auto result = cli({"updates", "check", "--json"});
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        std::vector<std::string> names;
        for (const auto& update : Json::parse(result.standardOutput)) names.push_back(update["presetName"]);
        return names;
    }
};

TEST_F(UpdatesCli, CheckListsProposalsInOrderWithTheirFieldNames) {
    auto result = cli({"updates", "check", "--json"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    const auto list = Json::parse(result.standardOutput);
    std::vector<std::string> names;
    for (const auto& update : list) names.push_back(update["presetName"]);
    EXPECT_EQ(names, (std::vector<std::string>{"Google Chrome 145 (iOS)", "Google App 405 (iOS)",
                                               "Google Chrome 144 (macOS)", "Google Chrome 145 (Android)",
                                               "Microsoft Edge 144 (macOS)", "Microsoft Edge 144 (Android)",
                                               "Microsoft Edge 144 (iOS)"}));
    const auto& chrome = list[0];
    EXPECT_EQ(chrome["currentVersion"], "145");
    EXPECT_EQ(chrome["updatedVersion"], "148");
    EXPECT_EQ(chrome["imageName"], "Chrome");
    EXPECT_NE(chrome["updatedUserAgent"].get<std::string>().find("CriOS/148.0.7800.45"), std::string::npos);
    EXPECT_NE(list[6]["updatedUserAgent"].get<std::string>().find("EdgiOS/148.0.3800.20"), std::string::npos)
        << "the release notes win over the App Store for iOS Edge";

    auto text = cli({"updates", "check"});
    EXPECT_EQ(lines(text.standardOutput).size(), 7u);
    EXPECT_EQ(lines(text.standardOutput)[0].rfind("Google Chrome 145 (iOS)\t145 -> 148\tMozilla/5.0", 0), 0u);
}

TEST_F(UpdatesCli, ApplyOneByEitherNameThenAllThenNothingIsLeft) {
    auto one = cli({"updates", "apply", "Google Chrome 144 (macOS)"});
    ASSERT_EQ(one.exitStatus, 0) << one.standardError;
    EXPECT_EQ(one.standardOutput, "Applied 1 update.\n");
    auto listed = firstColumn(cli({"presets", "list"}).standardOutput);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Google Chrome 148 (macOS)"), listed.end());
    EXPECT_EQ(pendingNames().size(), 6u);

    auto again = cli({"updates", "apply", "Google Chrome 148 (macOS)"});
    EXPECT_EQ(again.exitStatus, 1);
    EXPECT_NE(again.standardError.find("no update is pending"), std::string::npos);

    // The renamed name the user sees in the list is accepted too.
    ASSERT_EQ(cli({"updates", "apply", "Google Chrome 145 (iOS)"}).exitStatus, 0);
    auto all = cli({"updates", "apply", "--all"});
    ASSERT_EQ(all.exitStatus, 0) << all.standardError;
    EXPECT_EQ(all.standardOutput, "Applied 5 updates.\n");

    EXPECT_TRUE(pendingNames().empty()) << "a second check proposes nothing";
    EXPECT_EQ(cli({"updates", "check"}).standardOutput, "No updates found.\n");
    EXPECT_EQ(cli({"updates", "apply", "--all"}).standardOutput, "No updates found.\n");

    listed = firstColumn(cli({"presets", "list"}).standardOutput);
    for (const char* name : {"Microsoft Edge 148 (iOS)", "Microsoft Edge 148 (macOS)", "Google Chrome 148 (iOS)"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;

    // The extension's list follows the renamed presets.
    const auto reply = Json::parse(host(R"({"function":"getPresets"})"));
    EXPECT_NE(reply["message"]["presets"].get<std::string>().find("Microsoft Edge 148 (iOS)"), std::string::npos);
}

TEST_F(UpdatesCli, VersionsThatFailTheCheckAreNamedWithWhyAndDowngradesWaitToBeNamed) {
    server.serve("/chrome", respond(200, R"({"mac":{"version":"140.0.7300.1","milestone":140},
        "android":{"version":"9.0.1.2","milestone":149}})"));
    server.serve("/edge-desktop", respond(200, "<h2>Version 999999999999999999999.0.1.0: March 3 (Stable)</h2>"));
    server.serve("/lookup?id=284815942", respond(200, R"({"resultCount":1,"results":[{"version":"0405.0.1"}]})"));

    auto text = cli({"updates", "check"});
    ASSERT_EQ(text.exitStatus, 0) << text.standardError;
    EXPECT_EQ(text.standardError,
              "note: not used: version 0405.0.1 from App Store lookup of Google App: a number written with a "
              "leading zero\n"
              "note: not used: version 9.0.1.2 from Chrome versions file (android): milestone 149 is not the "
              "version's first number\n"
              "note: not used: version 999999999999999999999.0.1.0 from Edge desktop release notes: a number of more "
              "than 5 digits\n");
    EXPECT_EQ(firstColumn(text.standardOutput),
              (std::vector<std::string>{"Google Chrome 145 (iOS)", "Google Chrome 144 (macOS)",
                                        "Microsoft Edge 144 (Android)", "Microsoft Edge 144 (iOS)"}));
    EXPECT_NE(text.standardOutput.find("Google Chrome 144 (macOS)\t144 -> 140 (downgrade)\tMozilla/5.0"),
              std::string::npos)
        << text.standardOutput;
    auto json = cli({"updates", "check", "--json"});
    const auto list = Json::parse(json.standardOutput);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1]["isDowngrade"], true);
    EXPECT_EQ(list[0]["isDowngrade"], false);

    auto all = cli({"updates", "apply", "--all"});
    ASSERT_EQ(all.exitStatus, 0) << all.standardError;
    EXPECT_EQ(all.standardOutput, "Applied 3 updates.\nNot applied: 1 downgrade (Google Chrome 144 (macOS)); apply it "
                                  "by name to take it.\n");
    EXPECT_EQ(cli({"updates", "apply", "--all"}).standardOutput,
              "No updates applied.\nNot applied: 1 downgrade (Google Chrome 144 (macOS)); apply it by name to take "
              "it.\n");
    auto listed = firstColumn(cli({"presets", "list"}).standardOutput);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Google Chrome 144 (macOS)"), listed.end());

    auto one = cli({"updates", "apply", "Google Chrome 144 (macOS)"});
    ASSERT_EQ(one.exitStatus, 0) << one.standardError;
    EXPECT_EQ(one.standardOutput, "Applied 1 update.\n");
    listed = firstColumn(cli({"presets", "list"}).standardOutput);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Google Chrome 140 (macOS)"), listed.end());
    for (const auto& name : listed) EXPECT_EQ(name.find("9999"), std::string::npos) << name;
    const auto presets = Json::parse(host(R"({"function":"getPresets"})"))["message"]["presets"].get<std::string>();
    EXPECT_EQ(presets.find("9999"), std::string::npos);
    EXPECT_EQ(presets.find("Chrome/9.0.1.2"), std::string::npos);
}

TEST_F(UpdatesCli, SomeUnreachableSourcesAreANoteNoneReachableAnError) {
    // One source answers (the Chrome file): a note, status 0.
    environment.push_back("VESMARA_EDGE_DESKTOP_RELEASE_NOTES_URL=http://127.0.0.1:1/a");
    environment.push_back("VESMARA_EDGE_MOBILE_RELEASE_NOTES_URL=http://127.0.0.1:1/b");
    environment.push_back("VESMARA_APP_STORE_LOOKUP_URL=http://127.0.0.1:1/lookup");
    auto some = cli({"updates", "check"});
    EXPECT_EQ(some.exitStatus, 0) << some.standardError;
    EXPECT_NE(some.standardError.find("note: no answer from App Store lookup of Google Chrome"), std::string::npos);
    EXPECT_EQ(some.standardError.find("vesmara-cli:"), std::string::npos) << some.standardError;

    // None answers: nothing was checked, status 1.
    environment = {environment[0], environment[1], "VESMARA_CHROME_VERSIONS_URL=http://127.0.0.1:1/chrome",
                   "VESMARA_EDGE_DESKTOP_RELEASE_NOTES_URL=http://127.0.0.1:1/a",
                   "VESMARA_EDGE_MOBILE_RELEASE_NOTES_URL=http://127.0.0.1:1/b",
                   "VESMARA_APP_STORE_LOOKUP_URL=http://127.0.0.1:1/lookup"};
    for (const bool json : {false, true}) {
        auto result = json ? cli({"updates", "check", "--json"}) : cli({"updates", "check"});
        EXPECT_EQ(result.exitStatus, 1) << result.standardError;
        EXPECT_EQ(result.standardOutput, json ? "[]\n" : "");
        EXPECT_NE(result.standardError.find("note: no answer from App Store lookup of Google Chrome"), std::string::npos);
        EXPECT_NE(result.standardError.find("Edge mobile release notes"), std::string::npos);
        EXPECT_NE(result.standardError.find("vesmara-cli: no version source could be read"), std::string::npos);
    }

    EXPECT_EQ(cli({"updates", "apply"}).exitStatus, 2);
    EXPECT_EQ(cli({"updates", "apply", "x", "--all"}).exitStatus, 2);
    EXPECT_EQ(cli({"updates", "apply", "Google Chrome 144 (macOS)"}).exitStatus, 1);
}

// The long release-notes pages as the real ones read, with a new release
// put at the top of each, and the Chrome file in its real shape.
class UpdatesFromRealPages : public test::CliTest {
protected:
    test::LoopbackServer server;

    static std::string page(const std::string& name, const std::string& newest) {
        auto text = platform::readFile(test::testData("updates/" + name)).value_or("");
        // Before the first entry (the page's comment above it holds one too).
        const auto at = text.find("\n<h2 ");
        EXPECT_NE(at, std::string::npos);
        return text.insert(at + 1, newest);
    }

    void SetUp() override {
        server.serve("/chrome", respond(200, R"({"mac":{"version":"150.0.7820.55","milestone":150,"revision":"1500001"},
            "android":{"version":"150.0.7820.60","milestone":150},"win":{"version":"150.0.7820.55","milestone":150},
            "ios":{"version":"150.0.7820.70","milestone":150}})", "application/json"));
        server.serve("/edge-desktop",
                     respond(200,
                             page("edge-desktop-real.html",
                                  "<h2 id=\"x1\">Version 150.0.3600.42: January 2, 2027</h2>\n"
                                  "<p>Fixed various bugs, and performance issues for Extended Stable Channel.</p>\n"
                                  "<h2 id=\"x2\">Version 150.0.3600.41: January 2, 2027</h2>\n<p>Fixed various bugs.</p>\n"
                                  "<!-- <h2>Version 151.0.1.1: January 9, 2027</h2> -->\n"),
                             "text/html"));
        server.serve("/edge-mobile",
                     respond(200,
                             page("edge-mobile-real.html",
                                  "<h2 id=\"y1\">Version 150.0.3600.52 (iOS): January 3, 2027</h2>\n<p>Fixes.</p>\n"
                                  "<h2 id=\"y2\">Version 150.0.3600.50 (Android and iOS): January 1, 2027</h2>\n"
                                  "<h2 id=\"y3\">Version 150.0.xxxx.xx: January x, 2027</h2>\n"),
                             "text/html"));
        server.serve("/lookup?id=535886823", respond(200, R"({"resultCount":1,"results":[{"version":"150.0.7820.70"}]})"));
        server.serve("/lookup?id=1288723196", respond(200, R"({"resultCount":1,"results":[{"version":"150.3600.52"}]})"));
        server.serve("/lookup?id=284815942", respond(200, R"({"resultCount":1,"results":[{"version":"410.0.1"}]})"));
        environment.push_back("VESMARA_CHROME_VERSIONS_URL=" + server.url("/chrome"));
        environment.push_back("VESMARA_EDGE_DESKTOP_RELEASE_NOTES_URL=" + server.url("/edge-desktop"));
        environment.push_back("VESMARA_EDGE_MOBILE_RELEASE_NOTES_URL=" + server.url("/edge-mobile"));
        environment.push_back("VESMARA_APP_STORE_LOOKUP_URL=" + server.url("/lookup"));
    }

    std::string userAgentOf(const std::string& preset) {
        auto listed = cli({"presets", "list", "--json"});
        for (const auto& p : Json::parse(listed.standardOutput))
            if (p["name"] == preset) return p.value("filledUserAgent", p.value("userAgent", ""));
        ADD_FAILURE() << "no preset " << preset;
        return {};
    }
};

TEST_F(UpdatesFromRealPages, CheckProposesThemAndApplyRewritesTheSettingsThatUseThem) {
    // A hidden preset still gets its updates; shown, it can be chosen.
    (void)cli({"presets", "unhide", "Microsoft Edge 144 (Android)"});
    const std::string chromeMac = userAgentOf("Google Chrome 144 (macOS)");
    const std::string edgeMac = userAgentOf("Microsoft Edge 144 (macOS)");
    const std::string edgeAndroid = userAgentOf("Microsoft Edge 144 (Android)");
    ASSERT_EQ(cli({"global", "set", "--preset", "Microsoft Edge 144 (macOS)"}).exitStatus, 0);
    ASSERT_EQ(cli({"sites", "add", "shop.example.com", "--preset", "Microsoft Edge 144 (Android)"}).exitStatus, 0);
    ASSERT_EQ(cli({"sites", "add", "news.example.com", "--user-agent", chromeMac + " Edited"}).exitStatus, 0);
    ASSERT_EQ(cli({"sites", "add", "mail.example.com", "--preset", "Google Chrome 144 (macOS)"}).exitStatus, 0);

    auto checked = cli({"updates", "check", "--json"});
    ASSERT_EQ(checked.exitStatus, 0) << checked.standardError;
    std::map<std::string, Json> byName;
    for (const auto& update : Json::parse(checked.standardOutput)) byName[update["presetName"]] = update;
    auto ua = [&](const std::string& name) {
        EXPECT_TRUE(byName.contains(name)) << name << " not proposed:\n" << checked.standardError;
        return byName.contains(name) ? byName.at(name)["updatedUserAgent"].get<std::string>() : std::string();
    };
    auto has = [](const std::string& text, const std::string& part) {
        EXPECT_NE(text.find(part), std::string::npos) << text << "\n  lacks " << part;
    };
    // Desktop: the Stable release of the newest date (not the Extended
    // Stable one beside it, nor the one in a comment); mobile: each row its own.
    has(ua("Microsoft Edge 144 (macOS)"), "Chrome/150.0.0.0 Safari/537.36 Edg/150.0.0.0");
    EXPECT_EQ(byName["Microsoft Edge 144 (macOS)"]["fullVersion"], "150.0.3600.41");
    has(ua("Microsoft Edge 144 (Android)"), "Chrome/150.0.0.0 Mobile Safari/537.36 EdgA/150.0.0.0");
    EXPECT_EQ(byName["Microsoft Edge 144 (Android)"]["fullVersion"], "150.0.3600.50");
    has(ua("Microsoft Edge 144 (iOS)"), "EdgiOS/150.0.3600.52 ");
    has(ua("Google Chrome 144 (macOS)"), "Chrome/150.0.0.0 Safari/537.36");
    has(ua("Google Chrome 145 (Android)"), "Chrome/150.0.0.0 Mobile Safari/537.36");
    has(ua("Google Chrome 145 (iOS)"), "CriOS/150.0.7820.70 ");
    const auto following = byName["Microsoft Edge 144 (macOS)"]["settingsThatFollow"];
    ASSERT_EQ(following.size(), 1u);
    EXPECT_EQ(following[0]["name"], "All sites");

    auto text = cli({"updates", "check"});
    has(text.standardOutput, "\talso updates: All sites\n");
    has(text.standardOutput, "\talso updates: shop.example.com\n");

    auto applied = cli({"updates", "apply", "--all", "--json"});
    ASSERT_EQ(applied.exitStatus, 0) << applied.standardError;
    const auto report = Json::parse(applied.standardOutput);
    std::vector<std::string> followedNames;
    for (const auto& setting : report["settingsThatFollowed"]) followedNames.push_back(setting["name"]);
    EXPECT_EQ(followedNames, (std::vector<std::string>{"All sites", "shop.example.com", "mail.example.com"}));

    auto global = cli({"global", "show"});
    has(global.standardOutput, ua("Microsoft Edge 144 (macOS)"));
    std::map<std::string, std::string> sites;
    for (const auto& site : Json::parse(cli({"sites", "list", "--json"}).standardOutput))
        sites[site["domain"]] = site["userAgent"];
    EXPECT_EQ(sites["shop.example.com"], ua("Microsoft Edge 144 (Android)"));
    EXPECT_EQ(sites["mail.example.com"], ua("Google Chrome 144 (macOS)"));
    EXPECT_EQ(sites["news.example.com"], chromeMac + " Edited") << "a hand-edited user agent stays";
    EXPECT_NE(sites["mail.example.com"], chromeMac);
    (void)edgeMac;
    (void)edgeAndroid;

    // The presets the extension reads carry the whole build beside the
    // reduced user agent.
    auto presets = Json::parse(host(R"({"function":"getPresets"})"));
    const auto published = Json::parse(presets["message"]["presets"].get<std::string>());
    std::map<std::string, std::string> fullVersions;
    for (const auto& p : published)
        if (p.contains("fullVersion")) fullVersions[p["name"]] = p["fullVersion"];
    EXPECT_EQ(fullVersions["Microsoft Edge 150 (macOS)"], "150.0.3600.41");
    EXPECT_EQ(fullVersions["Google Chrome 150 (macOS)"], "150.0.7820.55");

    // Text form of a second apply: nothing left.
    EXPECT_EQ(cli({"updates", "apply", "--all"}).standardOutput, "No updates found.\n");
}

TEST_F(UpdatesFromRealPages, TheHostStartsTheDaysAutomaticUpdateOnceAndAFailedCheckAppliesNothing) {
    ASSERT_EQ(cli({"global", "set", "--preset", "Google Chrome 144 (macOS)"}).exitStatus, 0);
    const std::string before = cli({"global", "show"}).standardOutput;
    const auto database = config.path() / "group.org.vesmara.Vesmara" / "defaults.sqlite3";
    auto lastRun = [&]() -> std::optional<automatic::Date> {
        auto opened = platform::openStoreAt(database);
        return opened.store ? opened.store->date(automatic::lastRunKey) : std::nullopt;
    };
    // Waits for the run the host started (it runs on after the host).
    auto historyLines = [&](std::size_t atLeast) {
        std::vector<std::string> found;
        for (int i = 0; i < 200; ++i) {
            found = lines(cli({"updates", "auto"}).standardOutput);
            if (found.size() >= atLeast) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return found;
    };

    // Off: a host start does nothing.
    ASSERT_NE(host(R"({"function":"getSettings"})"), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(lastRun());
    EXPECT_EQ(cli({"global", "show"}).standardOutput, before);

    ASSERT_EQ(cli({"updates", "auto", "on"}).standardOutput, "Automatic updates are on.\n");
    ASSERT_NE(host(R"({"function":"getSettings"})"), "");
    auto shown = historyLines(8);  // the state, the last run, six updates
    ASSERT_GE(shown.size(), 8u) << cli({"updates", "auto"}).standardOutput;
    EXPECT_EQ(shown[0], "Automatic updates are on.");
    bool chrome = false;
    for (const auto& line : shown) chrome |= line.find("\tGoogle Chrome 144 (macOS)\t144 -> 150") != std::string::npos;
    EXPECT_TRUE(chrome) << cli({"updates", "auto"}).standardOutput;
    EXPECT_NE(cli({"global", "show"}).standardOutput.find("Chrome/150.0.0.0 Safari/537.36"), std::string::npos)
        << "the global setting followed its preset";
    const auto first = lastRun();
    ASSERT_TRUE(first);

    // The same day: nothing more.
    ASSERT_NE(host(R"({"function":"getSettings"})"), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(lastRun(), first);
    EXPECT_EQ(lines(cli({"updates", "auto"}).standardOutput).size(), shown.size());

    // A day later, with every source down: the run says the check failed
    // and applies nothing.
    {
        auto opened = platform::openStoreAt(database);
        ASSERT_TRUE(opened.store);
        ASSERT_TRUE(opened.store->setDate(*first - std::chrono::hours(25), automatic::lastRunKey).ok());
    }
    for (auto target : {"/chrome", "/edge-desktop", "/edge-mobile", "/lookup?id=535886823", "/lookup?id=1288723196",
                        "/lookup?id=284815942"})
        server.serve(target, respond(503, "down"));
    const std::string updated = cli({"global", "show"}).standardOutput;
    ASSERT_NE(host(R"({"function":"getSettings"})"), "");
    shown = historyLines(shown.size() + 1);
    ASSERT_GT(shown.size(), 8u);
    EXPECT_NE(shown[2].find("\tcheck failed, nothing applied: "), std::string::npos) << shown[2];
    EXPECT_EQ(cli({"global", "show"}).standardOutput, updated);
    EXPECT_GT(*lastRun(), *first);
}

} // namespace
} // namespace vesmara
