/*
 * Checks how new browser versions are found and turned into updated user agents for presets. A
 * loopback server plays the six sources with recorded replies; a PresetUpdater reads them, lists
 * its proposals as pending, and writes accepted ones to the store's cache. The tests replace
 * single replies to make sources fail, stall or report odd versions, and compare the pending list
 * with the fullCheck table. Others cover undo, the daily automatic run, unreadable caches, and
 * checks that overlap. Proposals depend on the data file and on the cache, so tests with several
 * cases reset the replies, and where needed the cache, for each case.
 */
#include "LoopbackServer.h"
#include "support/TestSupport.h"

#include "Model/JsonCoding.h"
#include "Model/StoreKeys.h"
#include "Platform/Bundle.h"
#include "Presets/PresetStore.h"
#include "Settings/SiteList.h"
#include "Updates/AutomaticRun.h"
#include "Updates/PresetUpdater.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vesmara::test {
namespace {

using updates::PendingPresetUpdate;
using updates::PresetUpdater;

// A missing file is recorded as a failure but does not stop the test, which goes on with empty
// text.
std::string fixture(const std::string& name) {
    auto text = platform::readFile(testData("updates/" + name));
    EXPECT_TRUE(text) << "missing fixture " << name;
    return text.value_or("");
}

// The search goes on behind the inserted text, so a replacement that contains the searched text
// ends too: "a" to "aa" turns "aba" into "aabaa". The searched text must not be empty, since an
// empty one is found at each position and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Keeps the order of the updates, so a comparison of names checks the order as well.
std::vector<std::string> names(const std::vector<PendingPresetUpdate>& updates) {
    std::vector<std::string> out;
    for (const auto& update : updates) out.push_back(update.presetName);
    return out;
}

// What a full check against the fixture sources proposes, in order: App
// Store apps, Chrome, Edge; the iOS Edge preset's App Store proposal gives
// way to its Edge proposal.
struct Expected {
    std::string name;
    // The token as the data file has it. expectedUpdates replaces it with the next field to get
    // the expected user agent.
    std::string from;
    std::string to;
    // Shown as "?" where the token has no number in front of its first dot, as in Chrome/.1.
    std::string currentVersion;
    std::string updatedVersion;
    std::string fullVersion;  // what the source reported
    // Edge's Chrome/ token moves with it.
    std::string alsoFrom = {};
    // Both stay empty for a preset in which just one token moves; expectedUpdates then skips the
    // second replacement.
    std::string alsoTo = {};
};
const std::vector<Expected> fullCheck = {
    {"Google Chrome 125 (iOS)", "CriOS/125.0.6422.80", "CriOS/131.0.6778.73", "125", "131", "131.0.6778.73"},
    {"Google App 340 (iOS)", "GSA/340.0.600000000", "GSA/345.0.689565472", "340", "345", "345.0.689565472"},
    {"Google Chrome 125 (macOS)", "Chrome/125.0.0.0", "Chrome/131.0.0.0", "125", "131", "131.0.6778.86"},
    {"Google Chrome Twice (macOS)", "Chrome/124.0.0.0", "Chrome/131.0.0.0", "124", "131", "131.0.6778.86"},
    {"Google Chrome 125 (Android)", "Chrome/125.0.0.0", "Chrome/131.0.0.0", "125", "131", "131.0.6778.81"},
    {"Google Chrome Odd (Android)", "Chrome/.1", "Chrome/131.0.6778.81", "?", "131", "131.0.6778.81"},
    {"Microsoft Edge 125 (macOS)", "Edg/125.0.2535.51", "Edg/131.0.2903.86", "125", "131", "131.0.2903.86",
     "Chrome/125.0.0.0", "Chrome/131.0.0.0"},
    {"Microsoft Edge 125 (Android)", "EdgA/125.0.2535.60", "EdgA/131.0.2903.87", "125", "131", "131.0.2903.87",
     "Chrome/125.0.0.0", "Chrome/131.0.0.0"},
    {"Microsoft Edge 125 (iOS)", "EdgiOS/125.2535.60", "EdgiOS/131.0.2903.87", "125", "131", "131.0.2903.87"},
};

class PresetUpdaterTest : public ::testing::Test {
protected:
    // Declared before the store, so the folder is removed only after the store in it has been
    // destroyed.
    TemporaryDirectory storeDir;
    std::unique_ptr<platform::KeyValueStore> store = openTemporaryStore(storeDir.path());
    platform::Bundle bundle{"org.vesmara.Test", testData("updates")};
    LoopbackServer server;
    // Half a second without data counts as a stall, which keeps the test with a silent source
    // short. Tests that hold replies back on purpose use a more patient client of their own.
    platform::CurlHttpClient client{
        platform::CurlHttpClientOptions{.stallTimeout = std::chrono::milliseconds(500)}};

    static std::string lookup(std::string_view id) { return "/lookup?id=" + std::string(id); }

    void SetUp() override { serveAllSources(); }

    // Also puts the good replies back: tests with several cases call it before each case, so a
    // reply replaced by one case does not reach the next.
    void serveAllSources() {
        server.serve("/chrome", respond(200, fixture("chrome-versions.json"), "application/json"));
        server.serve("/edge-desktop", respond(200, fixture("edge-desktop.html"), "text/html"));
        server.serve("/edge-mobile", respond(200, fixture("edge-mobile.html"), "text/html"));
        server.serve(lookup("535886823"), respond(200, fixture("appstore-chrome.json")));
        server.serve(lookup("1288723196"), respond(200, fixture("appstore-edge.json")));
        server.serve(lookup("284815942"), respond(200, fixture("appstore-google.json")));
    }

    // The last address carries no id. The lookups arrive at the server as /lookup?id= with a
    // number, which is the form lookup() builds for setting up their replies.
    updates::Endpoints endpoints() const {
        return {server.url("/chrome"), server.url("/edge-desktop"), server.url("/edge-mobile"), server.url("/lookup")};
    }

    // The time every check ends at, from the updater's clock.
    const std::chrono::system_clock::time_point checkedAt =
        std::chrono::system_clock::time_point(std::chrono::seconds(1797397200));

    // The fixed clock makes the stored check time predictable. The clock function refers to the
    // fixture, so an updater must not outlive the test.
    std::unique_ptr<PresetUpdater> makeUpdater(PresetUpdater::Dispatcher dispatcher = {}) {
        return std::make_unique<PresetUpdater>(*store, bundle, endpoints(), client, std::move(dispatcher),
                                               [this] { return checkedAt; });
    }

    // The proposals expected from the data file's presets: each named
    // preset's user agent with `from` replaced by `to`.
    static std::vector<PendingPresetUpdate> expectedUpdates(const std::vector<Expected>& expected) {
        // Reads the same data file as the bundle, so expected user agents follow from the presets
        // and need not be written out here.
        const std::string text = fixture("Presets.json");
        const auto presets = json::decodePresets(std::string_view(text));
        EXPECT_TRUE(presets);
        std::map<std::string, Preset> byName;
        // emplace keeps the first preset when a name occurs twice.
        for (const auto& p : presets.value_or(std::vector<Preset>{})) byName.emplace(p.name, p);
        std::vector<PendingPresetUpdate> out;
        for (const auto& e : expected) {
            // Throws when the table names a preset that the data file does not have, so a renamed
            // preset shows up at once.
            const Preset& p = byName.at(e.name);
            std::string userAgent = replaceAll(p.userAgent, e.from, e.to);
            // The check is needed: replaceAll does not end when the text to search for is empty.
            if (!e.alsoFrom.empty()) userAgent = replaceAll(userAgent, e.alsoFrom, e.alsoTo);
            out.push_back({e.name, p.imageName, e.currentVersion, e.updatedVersion, userAgent, false, e.fullVersion,
                           p.userAgent});
        }
        return out;
    }
};

TEST_F(PresetUpdaterTest, ACheckProposesRewrittenUserAgentsInSourceOrder) {
    auto updater = makeUpdater();
    std::vector<std::pair<bool, std::size_t>> seen;  // (isChecking, pending count) at each change
    // The observer reads the updater while it is being told of a change, so seen records the state
    // as an observer finds it at that moment.
    updater->addObserver([&] { seen.emplace_back(updater->isChecking(), updater->pendingUpdates().size()); });

    EXPECT_FALSE(updater->isChecking());
    EXPECT_TRUE(updater->pendingUpdates().empty());
    // No time is stored before the first check, so the value found afterwards was written by that
    // check.
    EXPECT_FALSE(store->date(keys::lastPresetUpdateCheck));

    updater->checkForUpdatesAndWait();

    EXPECT_EQ(updater->pendingUpdates(), expectedUpdates(fullCheck));
    EXPECT_FALSE(updater->isChecking());
    EXPECT_EQ(store->date(keys::lastPresetUpdateCheck), checkedAt) << "the time comes from the updater's clock";
    // One request per source: Chrome, two Edge pages, three lookups.
    EXPECT_EQ(server.totalRequests(), 6);
    // Started, list handed over in one step, ended.
    EXPECT_EQ(seen, (std::vector<std::pair<bool, std::size_t>>{{true, 0}, {true, 9}, {false, 9}}));
    // A check never writes the cache.
    EXPECT_FALSE(store->string(keys::cachedUserAgentUpdates));
}

// Stores the settings in the way a person would have chosen them from presets, then goes through
// preview, apply and undo. The settings to follow are found by comparing user agents, so one that
// was edited by hand must be left alone.
TEST_F(PresetUpdaterTest, SettingsUsingThePresetFollowAndUndoPutsEverythingBack) {
    auto updater = makeUpdater();
    updater->checkForUpdatesAndWait();
    const auto pending = updater->pendingUpdates();
    auto find = [&](const std::string& name) {
        auto it = std::find_if(pending.begin(), pending.end(), [&](const auto& u) { return u.presetName == name; });
        EXPECT_NE(it, pending.end()) << name;
        return *it;
    };
    const auto chrome = find("Google Chrome 125 (macOS)");
    const auto edge = find("Microsoft Edge 125 (macOS)");
    const auto chromeIos = find("Google Chrome 125 (iOS)");  // a user agent with placeholders

    // The global setting and one site use presets as chosen; another site's
    // user agent was edited by hand after it was chosen.
    const std::string handEdited = chrome.currentUserAgent + " (edited)";
    // The third site holds the iOS user agent with its placeholders filled in, while the pending
    // update holds it with placeholders. It can only be matched if the updater compares the filled
    // form.
    const std::vector<SiteSetting> sites{{"shop.example.com", edge.currentUserAgent, std::nullopt},
                                         {"news.example.com", handEdited, std::nullopt},
                                         {"m.example.com", fillPlaceholders(chromeIos.currentUserAgent), std::nullopt}};
    ASSERT_TRUE(store->setString(chrome.currentUserAgent, keys::userAgent).ok());
    ASSERT_TRUE(store->setString(encodeSiteList(sites), keys::siteSettings).ok());
    // Set to false so that the checks below can tell whether applying, and later undoing, turned
    // it on.
    ASSERT_TRUE(store->setBool(false, keys::shouldExtensionUpdate).ok());
    // Reads the store anew at each call, so the same lambda serves for the time before and after.
    // A key that is not stored appears as an empty optional, so undo has to remove the cache, and
    // not leave an empty one, to match.
    const auto before = [&] {
        std::map<std::string, std::optional<std::string>> keysNow;
        for (auto key : {keys::userAgent, keys::siteSettings, keys::cachedUserAgentUpdates, keys::cachedFullVersions})
            keysNow[std::string(key)] = store->string(key);
        return keysNow;
    };
    const auto original = before();

    // Said before it happens.
    const auto preview = updater->settingsThatWouldFollowAll();
    // Three of the four stored user agents follow: the global one, the shop and the mobile site.
    // The edited news entry is missing, and the global setting comes first.
    ASSERT_EQ(preview.size(), 3u);
    EXPECT_TRUE(preview[0].global);
    EXPECT_EQ(preview[1].domain, "shop.example.com");
    EXPECT_EQ(preview[2].domain, "m.example.com");
    // Asked for the Edge update alone, the answer is just the shop's entry.
    EXPECT_EQ(updater->settingsThatWouldFollow(edge).size(), 1u);
    EXPECT_FALSE(store->boolean(keys::shouldExtensionUpdate)) << "a preview writes nothing";

    updates::AppliedUpdates applied;
    // The out parameter records what was changed, which undo needs to put it back.
    ASSERT_TRUE(updater->applyAllUpdates(&applied).ok());
    // What really followed must equal the preview in content and order, since the preview is what
    // a person agreed to.
    EXPECT_EQ(applied.followed, preview);
    EXPECT_EQ(store->string(keys::userAgent), chrome.updatedUserAgent);
    const auto after = decodeSiteList(store->string(keys::siteSettings).value_or(""));
    ASSERT_TRUE(after);
    EXPECT_EQ((*after)[0].userAgent, edge.updatedUserAgent);
    EXPECT_EQ((*after)[1].userAgent, handEdited) << "a hand-edited user agent is never touched";
    // The site held a filled user agent, so the new one is stored filled too, and no placeholder
    // ends up in a site's setting.
    EXPECT_EQ((*after)[2].userAgent, fillPlaceholders(chromeIos.updatedUserAgent));
    EXPECT_TRUE(store->boolean(keys::shouldExtensionUpdate));
    // The real forms, and the full build beside them.
    EXPECT_NE(chrome.updatedUserAgent.find("Chrome/131.0.0.0 Safari"), std::string::npos);
    const auto full = json::decodeStringMap(store->string(keys::cachedFullVersions).value_or(""));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->at(chrome.presetName), "131.0.6778.86");
    EXPECT_EQ(full->at(edge.presetName), "131.0.2903.86");
    EXPECT_TRUE(updater->pendingUpdates().empty());

    // Turned off again, so that the check after the undo sees the undo's own write and not the one
    // from applying.
    ASSERT_TRUE(store->setBool(false, keys::shouldExtensionUpdate).ok());
    ASSERT_TRUE(updater->undo(applied).ok());
    EXPECT_EQ(before(), original) << "cache, full versions and the followed settings back exactly";
    EXPECT_TRUE(store->boolean(keys::shouldExtensionUpdate));
    EXPECT_EQ(updater->pendingUpdates(), pending) << "pending again, in their order";

    // A setting changed after the apply is left as it is by the undo.
    ASSERT_TRUE(updater->applyUpdate(chrome, &applied).ok());
    // Plays the person who changes the global setting between apply and undo. The undo must see
    // that the value is no longer the one it stored, and leave it.
    ASSERT_TRUE(store->setString("typed later", keys::userAgent).ok());
    ASSERT_TRUE(updater->undo(applied).ok());
    EXPECT_EQ(store->string(keys::userAgent), "typed later");
    // The cache is still taken back although the setting is not: the two are undone independently.
    EXPECT_EQ(store->string(keys::cachedUserAgentUpdates), original.at(std::string(keys::cachedUserAgentUpdates)));
}

TEST_F(PresetUpdaterTest, ACheckThatReachesNoSourceKeepsTheLastGoodProposals) {
    auto updater = makeUpdater();
    updater->checkForUpdatesAndWait();
    const auto found = updater->pendingUpdates();
    ASSERT_FALSE(found.empty());
    EXPECT_FALSE(updater->lastCheckFailed());

    // All six sources now refuse, three pages here and three lookups in the next line. One good
    // answer would already make this a check that counts.
    for (auto target : {"/chrome", "/edge-desktop", "/edge-mobile"}) server.serve(target, respond(503, "busy"));
    for (auto id : {"535886823", "1288723196", "284815942"}) server.serve(lookup(id), respond(503, "busy"));
    updater->checkForUpdatesAndWait();
    EXPECT_TRUE(updater->lastCheckFailed());
    EXPECT_EQ(updater->sourceFailures().size(), 6u);
    // A check without a single answer says nothing about versions, so the earlier proposals must
    // survive it.
    EXPECT_EQ(updater->pendingUpdates(), found);

    // One source back is a good check again: its answer is the list.
    server.serve("/chrome", respond(200, fixture("chrome-versions.json"), "application/json"));
    updater->checkForUpdatesAndWait();
    EXPECT_FALSE(updater->lastCheckFailed());
    // With Chrome answering, the list is made anew from that answer: the four Chrome proposals are
    // there, and those of the App Store and Edge are gone.
    EXPECT_EQ(names(updater->pendingUpdates()),
              (std::vector<std::string>{"Google Chrome 125 (macOS)", "Google Chrome Twice (macOS)",
                                        "Google Chrome 125 (Android)", "Google Chrome Odd (Android)"}));
}

// The table covers when a run is due; then real runs cover what it applies, what it writes into
// the history, and what happens when no source answers.
TEST_F(PresetUpdaterTest, AnAutomaticRunIsDueOnceADayWhenSwitchedOn) {
    using automatic::Date;
    const Date now = checkedAt;
    struct Case {
        std::string name;
        bool enabled;
        std::optional<Date> last;
        bool due;
    };
    // The limit is 24 hours, counted as due: 1439 minutes after the last run is too early and 24
    // hours is not. A last run in the future is due too, otherwise a clock that was set back would
    // hold runs off until it caught up.
    const Case cases[] = {
        {"off", false, std::nullopt, false},
        {"on, never run", true, std::nullopt, true},
        {"run an hour ago", true, now - std::chrono::hours(1), false},
        {"run 23 h 59 min ago", true, now - std::chrono::minutes(24 * 60 - 1), false},
        {"run a day ago", true, now - std::chrono::hours(24), true},
        {"dated ahead (a clock set back)", true, now + std::chrono::hours(2), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store->setBool(c.enabled, automatic::enabledKey).ok());
        // The key is removed for a case without a last run, as the date of an earlier case would
        // still be there.
        if (c.last) ASSERT_TRUE(store->setDate(*c.last, automatic::lastRunKey).ok());
        else ASSERT_TRUE(store->remove(automatic::lastRunKey).ok());
        EXPECT_EQ(automatic::isDue(*store, now), c.due);
    }

    // A run applies every update but downgrades, once; the history says
    // what it did, newest first.
    ASSERT_TRUE(store->remove(automatic::lastRunKey).ok());
    auto updater = makeUpdater();
    // Relies on the switch being on, which the last case of the table left behind. The time is
    // passed in, so the test can move days ahead without waiting.
    auto run = updates::runAutomaticUpdate(*store, *updater, now);
    ASSERT_TRUE(run.ran);
    EXPECT_TRUE(run.stored.ok());
    EXPECT_EQ(run.applied.updates.size(), 9u);
    EXPECT_TRUE(updater->pendingUpdates().empty());
    auto history = automatic::history(*store);
    ASSERT_EQ(history.size(), 9u);
    // The updates of one run keep the order of the proposals, so the first entry is the first row
    // of fullCheck.
    EXPECT_EQ(history[0].preset, "Google Chrome 125 (iOS)");
    EXPECT_EQ(history[0].from, "125");
    EXPECT_EQ(history[0].to, "131");
    EXPECT_FALSE(updates::runAutomaticUpdate(*store, *updater, now + std::chrono::hours(3)).ran) << "once a day";

    // A day on, every source down: nothing applied, and said.
    for (auto target : {"/chrome", "/edge-desktop", "/edge-mobile"}) server.serve(target, respond(503, "busy"));
    for (auto id : {"535886823", "1288723196", "284815942"}) server.serve(lookup(id), respond(503, "busy"));
    const auto cache = store->string(keys::cachedUserAgentUpdates);
    // Twenty-five hours after the first run is past the limit, so this run takes place although
    // the sources are down.
    run = updates::runAutomaticUpdate(*store, *updater, now + std::chrono::hours(25));
    EXPECT_TRUE(run.ran);
    EXPECT_TRUE(run.checkFailed);
    EXPECT_TRUE(run.applied.empty());
    EXPECT_EQ(store->string(keys::cachedUserAgentUpdates), cache);
    history = automatic::history(*store);
    // Nine entries from the first run and one for the failed run. The refused attempt after three
    // hours left none.
    ASSERT_EQ(history.size(), 10u);
    EXPECT_NE(history[0].failed.find("Chrome versions file: status 503"), std::string::npos) << history[0].failed;
}

TEST_F(PresetUpdaterTest, AppliedUpdatesAreCachedAndNotProposedAgain) {
    // The App Store and the mobile Edge page agree on the iOS Edge version
    // here (see the next test for when they do not).
    server.serve(lookup("1288723196"), respond(200, R"({"resultCount":1,"results":[{"version":"131.0.2903.87"}]})"));
    auto updater = makeUpdater();
    int changes = 0;
    updater->addObserver([&] { ++changes; });
    updater->checkForUpdatesAndWait();
    const auto all = updater->pendingUpdates();
    ASSERT_EQ(all.size(), 9u);

    // The check itself sent notices too. Counting from zero shows that applying one update sends
    // exactly one.
    changes = 0;
    EXPECT_TRUE(updater->applyUpdate(all[2]).ok());
    EXPECT_EQ(changes, 1);
    auto rest = all;
    // Index 2 is the update just applied; the rest must stay pending in the same order.
    rest.erase(rest.begin() + 2);
    EXPECT_EQ(updater->pendingUpdates(), rest);
    EXPECT_EQ(updater->loadCachedUserAgents(),
              (updates::CachedUserAgents{{all[2].presetName, all[2].updatedUserAgent}}));
    // Compact JSON with escaped slashes, like every JSON value in the store.
    const auto text = store->string(keys::cachedUserAgentUpdates).value_or("");
    // In the stored text each slash has a backslash before it. The search below for a colon
    // followed by a space shows that there is no padding between members.
    EXPECT_NE(text.find("Mozilla\\/5.0"), std::string::npos) << text;
    EXPECT_EQ(text.find(": "), std::string::npos) << text;

    updater->checkForUpdatesAndWait();
    // The check starts from the cached user agent of the applied preset, which already has the
    // reported version, so only the other eight come back.
    EXPECT_EQ(updater->pendingUpdates(), rest);

    EXPECT_TRUE(updater->applyAllUpdates().ok());
    EXPECT_TRUE(updater->pendingUpdates().empty());
    auto cache = updater->loadCachedUserAgents();
    ASSERT_TRUE(cache);
    // The eight new entries join the one stored earlier. Applying the rest must not drop it.
    EXPECT_EQ(cache->size(), 9u);
    for (const auto& update : all) EXPECT_EQ(cache->at(update.presetName), update.updatedUserAgent);

    updater->checkForUpdatesAndWait();
    EXPECT_TRUE(updater->pendingUpdates().empty());

    // A source moving on proposes again, starting from the cached user agent.
    server.serve("/chrome", respond(200, R"({"mac":{"version":"132.0.1.2","milestone":132}})"));
    updater->checkForUpdatesAndWait();
    // The new reply has no android part, so only the two macOS presets can be proposed.
    ASSERT_EQ(names(updater->pendingUpdates()),
              (std::vector<std::string>{"Google Chrome 125 (macOS)", "Google Chrome Twice (macOS)"}));
    // The current version is 131, from the cache. Starting from the data file would have given
    // 125.
    EXPECT_EQ(updater->pendingUpdates()[0].currentVersion, "131");
    EXPECT_EQ(updater->pendingUpdates()[0].updatedVersion, "132");
}

TEST_F(PresetUpdaterTest, TheIosEdgePresetSettlesOnTheReleaseNotesVersion) {
    // The App Store writes the iOS Edge version in three parts, the mobile
    // Edge page in four. Once the page's proposal is applied, the App
    // Store's differing form must not be proposed again while the page
    // still reports the same version.
    auto updater = makeUpdater();
    updater->checkForUpdatesAndWait();
    EXPECT_TRUE(updater->applyAllUpdates().ok());

    updater->checkForUpdatesAndWait();
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(updater->pendingUpdates().empty()) << names(updater->pendingUpdates()).front();
    EXPECT_TRUE(updater->failedSources().empty());

    // Without the mobile page, the App Store has the say again.
    server.serve("/edge-mobile", respond(500, ""));
    updater->checkForUpdatesAndWait();
    // The Android preset also depends on this page and gets no proposal, while the iOS preset
    // falls back to the App Store.
    ASSERT_EQ(names(updater->pendingUpdates()), (std::vector<std::string>{"Microsoft Edge 125 (iOS)"}));
    // The App Store's three parts, 131.2903.70, take the place of the four-part form that was
    // applied from the page.
    EXPECT_NE(updater->pendingUpdates()[0].updatedUserAgent.find("EdgiOS/131.2903.70"), std::string::npos);
    EXPECT_EQ(updater->failedSources(), std::vector<std::string>{"Edge mobile release notes"});
}

TEST_F(PresetUpdaterTest, FailingSourcesProposeNothingWhileTheOthersStillRun) {
    // Copies the table without the named presets and keeps the order of the rest.
    auto without = [](std::vector<std::string> dropped) {
        std::vector<Expected> out;
        for (const auto& e : fullCheck)
            if (std::find(dropped.begin(), dropped.end(), e.name) == dropped.end()) out.push_back(e);
        return out;
    };
    const std::vector<std::string> chromeNames = {"Google Chrome 125 (macOS)", "Google Chrome Twice (macOS)",
                                                  "Google Chrome 125 (Android)", "Google Chrome Odd (Android)"};
    std::string notUtf8 = fixture("edge-desktop.html");
    // The bytes FE and FF cannot occur in UTF-8, so the page is unreadable as text although its
    // HTML is otherwise the good one.
    notUtf8.insert(0, "\xFE\xFF");

    // The App Store proposal for the iOS Edge preset, which shows when the
    // mobile Edge page fails.
    Expected edgeFromAppStore{"Microsoft Edge 125 (iOS)", "EdgiOS/125.2535.60", "EdgiOS/131.2903.70", "125", "131",
                              "131.2903.70"};
    auto mobileEdgeFailed = without({"Microsoft Edge 125 (Android)", "Microsoft Edge 125 (iOS)"});
    // App Store proposals come first, in the order Chrome, Edge, Google App. With the Edge rows
    // taken out, index 1 is the place between the iOS Chrome and the Google App rows.
    mobileEdgeFailed.insert(mobileEdgeFailed.begin() + 1, edgeFromAppStore);

    struct Case {
        std::string name;
        std::vector<std::pair<std::string, Reply>> replies;
        std::vector<Expected> expected;
    };
    // The reply with status 500 carries the good file, so the status alone must be enough to
    // refuse it. A missing milestone costs all four Chrome presets, while a file without a mac
    // entry still serves Android.
    const std::vector<Case> cases = {
        {"Chrome answers 500", {{"/chrome", respond(500, fixture("chrome-versions.json"))}}, without(chromeNames)},
        {"Chrome entry without milestone",
         {{"/chrome", respond(200, fixture("chrome-missing-milestone.json"))}},
         without(chromeNames)},
        {"Chrome file has no mac entry",
         {{"/chrome", respond(200, fixture("chrome-without-mac.json"))}},
         without({"Google Chrome 125 (macOS)", "Google Chrome Twice (macOS)"})},
        {"desktop Edge page is not UTF-8",
         {{"/edge-desktop", respond(200, notUtf8)}},
         without({"Microsoft Edge 125 (macOS)"})},
        {"mobile Edge page has no stable heading",
         {{"/edge-mobile", respond(200, fixture("edge-no-stable.html"))}},
         mobileEdgeFailed},
        {"Google App lookup has no results",
         {{lookup("284815942"), respond(200, fixture("appstore-empty.json"))}},
         without({"Google App 340 (iOS)"})},
        {"Chrome stalls", {{"/chrome", [] {
                                Reply stalled = respond(200, fixture("chrome-versions.json"));
                                // The fixture's client stops after 500 milliseconds without data,
                                // so this case ends by itself although nothing releases the reply.
                                stalled.stall = Reply::Stall::beforeHeaders;  // never released: the client gives up
                                return stalled;
                            }()}},
         without(chromeNames)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveAllSources();
        for (const auto& [target, reply] : c.replies) server.serve(target, reply);
        // A new updater for each case starts with no pending list. Nothing is applied in this
        // test, so the store's cache stays empty from case to case.
        auto updater = makeUpdater();
        updater->checkForUpdatesAndWait();
        EXPECT_EQ(updater->pendingUpdates(), expectedUpdates(c.expected));
        EXPECT_FALSE(updater->isChecking());
    }
}

// Well-formed replies with versions no browser has. Each case changes one
// source (or the cache) from the full check; what it proposes, what Update
// All applies and what it reports as not used are compared with the full
// check's.
TEST_F(PresetUpdaterTest, VersionsAreCheckedBeforeTheyAreBelieved) {
    using updates::RejectedVersion;
    // The milestone is pasted without quotes and arrives as a JSON number, which allows a negative
    // one to be written.
    auto entry = [](const std::string& version, const std::string& milestone) {
        return R"({"version":")" + version + R"(","milestone":)" + milestone + "}";
    };
    auto chrome = [&](const std::string& mac, const std::string& android) {
        return respond(200, R"({"mac":)" + mac + R"(,"android":)" + android + "}", "application/json");
    };
    // The same versions as in the full check, so that a case can change one platform while the
    // other keeps its usual proposals.
    const std::string mac = entry("131.0.6778.86", "131");
    const std::string android = entry("131.0.6778.81", "131");
    // Builds the smallest page the release notes reader accepts: a heading with the version, a
    // date and the word Stable.
    auto page = [](const std::string& version) {
        return respond(200, "<h2>Version " + version + ": May 1, 2025 (Stable)</h2>", "text/html");
    };
    auto lookupReply = [](const std::string& version) {
        return respond(200, R"({"resultCount":1,"results":[{"version":")" + version + R"("}]})");
    };
    const std::string chromeMac = "Google Chrome 125 (macOS)", chromeTwice = "Google Chrome Twice (macOS)",
                      chromeAndroid = "Google Chrome 125 (Android)", chromeOdd = "Google Chrome Odd (Android)",
                      chromeIos = "Google Chrome 125 (iOS)", edgeMac = "Microsoft Edge 125 (macOS)",
                      edgeAndroid = "Microsoft Edge 125 (Android)", edgeIos = "Microsoft Edge 125 (iOS)",
                      googleApp = "Google App 340 (iOS)";

    struct Proposal {
        std::string updatedVersion;
        std::string token;  // what the new user agent carries
        bool downgrade = false;
    };
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, Reply>> replies;
        // The presets whose proposal is not the full check's (nothing: none).
        std::map<std::string, std::optional<Proposal>> changed;
        // The second text is empty when the version is refused for what it is, and names a preset
        // when it is refused for its distance from that preset's version.
        std::vector<RejectedVersion> rejected;
        // The accepted updates in the store before the check; empty for a case that starts from
        // the data file.
        updates::CachedUserAgents cache = {};
    };
    const std::string huge = "999999999999999999999.0.1.0";
    const std::string digits32 = "12345678901234567890123456789012";
    // Its value is 1, but it is refused for having too many digits: the length of the text counts,
    // not the number it stands for.
    const std::string zeros = "00000000000000000000000000000001";
    // A major version may be at most 5 below and 10 above the preset's. 119 is 6 below 125 and
    // refused, but 5 below 124 and offered as a downgrade; 135 is 10 above 125 and taken, but 11
    // above 124 and refused. Malformed versions are reported once for the source. A version with
    // five numbers or a minus sign costs the whole Chrome file, while a leading zero or a wrong
    // milestone costs one platform.
    const Case cases[] = {
        {"huge major",
         {{"/edge-desktop", page(huge)}},
         {{edgeMac, std::nullopt}},
         {{"Edge desktop release notes", "", huge, "a number of more than 5 digits"}}},
        {"32-digit major",
         {{lookup("284815942"), lookupReply(digits32)}},
         {{googleApp, std::nullopt}},
         {{"App Store lookup of Google App", "", digits32, "a number of more than 5 digits"}}},
        {"zeros before a one",
         {{lookup("535886823"), lookupReply(zeros)}},
         {{chromeIos, std::nullopt}},
         {{"App Store lookup of Google Chrome", "", zeros, "a number of more than 5 digits"}}},
        {"leading zero",
         {{"/chrome", chrome(entry("131.0.06778.86", "131"), android)}},
         {{chromeMac, std::nullopt}, {chromeTwice, std::nullopt}},
         {{"Chrome versions file (mac)", "", "131.0.06778.86", "a number written with a leading zero"}}},
        {"five numbers (the file is not read)",
         {{"/chrome", chrome(mac, entry("131.0.6778.81.1", "131"))}},
         {{chromeMac, std::nullopt}, {chromeTwice, std::nullopt}, {chromeAndroid, std::nullopt},
          {chromeOdd, std::nullopt}},
         {{"Chrome versions file", "", "131.0.6778.81.1", "more than four numbers"}}},
        {"six-digit number (the App Store then has the say on iOS Edge)",
         {{"/edge-mobile", page("131.0.290387.1")}},
         {{edgeAndroid, std::nullopt}, {edgeIos, Proposal{"131", "EdgiOS/131.2903.70"}}},
         {{"Edge mobile release notes", "", "131.0.290387.1", "a number of more than 5 digits"}}},
        {"major 0",
         {{lookup("535886823"), lookupReply("0.0.6778.73")}},
         {{chromeIos, std::nullopt}},
         {{"App Store lookup of Google Chrome", "", "0.0.6778.73", "major version 0"}}},
        {"negative major",
         {{"/chrome", chrome(entry("-131.0.1.2", "131"), android)}},
         {{chromeMac, std::nullopt}, {chromeTwice, std::nullopt}, {chromeAndroid, std::nullopt},
          {chromeOdd, std::nullopt}},
         {{"Chrome versions file", "", "-131.0.1.2", "not numbers separated by dots"}}},
        {"negative milestone",
         {{"/chrome", chrome(entry("131.0.6778.86", "-9223372036854775807"), android)}},
         {{chromeMac, std::nullopt}, {chromeTwice, std::nullopt}},
         {{"Chrome versions file (mac)", "", "131.0.6778.86",
           "milestone -9223372036854775807 is not the version's first number"}}},
        {"milestone that is not the version's",
         {{"/chrome", chrome(mac, entry("9.0.1.2", "149"))}},
         {{chromeAndroid, std::nullopt}, {chromeOdd, std::nullopt}},
         {{"Chrome versions file (android)", "", "9.0.1.2", "milestone 149 is not the version's first number"}}},
        {"downgrade",
         {{"/chrome", chrome(entry("123.0.6312.58", "123"), android)}},
         {{chromeMac, Proposal{"123", "Chrome/123.0.0.0 ", true}},
          {chromeTwice, Proposal{"123", "Chrome/123.0.0.0 ", true}}},
         {}},
        {"too far behind for one preset, a downgrade for the other",
         {{"/chrome", chrome(entry("119.0.6045.9", "119"), android)}},
         {{chromeMac, std::nullopt}, {chromeTwice, Proposal{"119", "Chrome/119.0.0.0 ", true}}},
         {{"Chrome versions file (mac)", chromeMac, "119.0.6045.9",
           "major version 119 is more than 5 below the preset's 125"}}},
        {"too far ahead for one preset, just in reach for the other",
         {{"/chrome", chrome(entry("135.0.7049.52", "135"), android)}},
         {{chromeMac, Proposal{"135", "Chrome/135.0.0.0 "}}, {chromeTwice, std::nullopt}},
         {{"Chrome versions file (mac)", chromeTwice, "135.0.7049.52",
           "major version 135 is more than 10 above the preset's 124"}}},
        {"too far ahead on the App Store",
         {{lookup("284815942"), lookupReply("351.0.1")}},
         {{googleApp, std::nullopt}},
         {{"App Store lookup of Google App", googleApp, "351.0.1",
           "major version 351 is more than 10 above the preset's 340"}}},
        {"plausible",
         {{"/chrome", chrome(entry("134.0.6998.35", "134"), android)}},
         {{chromeMac, Proposal{"134", "Chrome/134.0.0.0 "}}, {chromeTwice, Proposal{"134", "Chrome/134.0.0.0 "}}},
         {}},
        {"absurd version accepted before: measured from the data file's, and no downgrade",
         {},
         {{chromeMac, Proposal{"131", "Chrome/131.0.6778.86"}}},
         {},
         {{chromeMac, "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
                      "Chrome/" + huge + " Safari/537.36"}}},
    };

    const auto full = expectedUpdates(fullCheck);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveAllSources();
        for (const auto& [target, reply] : c.replies) server.serve(target, reply);
        // The end of each case applies updates and so fills the cache. Left in place, it would
        // change the starting versions of the next case.
        ASSERT_TRUE(store->remove(keys::cachedUserAgentUpdates).ok());
        if (!c.cache.empty()) {
            ASSERT_TRUE(store->setString(json::encodeText(c.cache), keys::cachedUserAgentUpdates).ok());
        }
        auto updater = makeUpdater();
        updater->checkForUpdatesAndWait();

        // Proposed: the full check's, but for the changed presets.
        std::map<std::string, PendingPresetUpdate> pending;
        // Keyed by name, because a case may add, drop or change proposals in the middle of the
        // list.
        for (const auto& update : updater->pendingUpdates()) pending.emplace(update.presetName, update);
        for (const auto& expected : full) {
            if (c.changed.contains(expected.presetName)) continue;
            ASSERT_TRUE(pending.contains(expected.presetName)) << expected.presetName;
            // Compares whole updates, so an odd version from one source must not alter a proposal
            // that rests on another.
            EXPECT_EQ(pending.at(expected.presetName), expected);
        }
        for (const auto& [name, proposal] : c.changed) {
            SCOPED_TRACE(name);
            // An empty proposal means the preset must not be offered at all.
            if (!proposal) {
                EXPECT_FALSE(pending.contains(name));
                continue;
            }
            ASSERT_TRUE(pending.contains(name));
            EXPECT_EQ(pending.at(name).updatedVersion, proposal->updatedVersion);
            EXPECT_EQ(pending.at(name).isDowngrade, proposal->downgrade);
            EXPECT_NE(pending.at(name).updatedUserAgent.find(proposal->token), std::string::npos)
                << pending.at(name).updatedUserAgent;
        }
        for (const auto& [name, update] : pending)
            EXPECT_TRUE(c.changed.contains(name) || std::any_of(full.begin(), full.end(), [&](const auto& f) {
                            // Looks for proposals that neither the case nor the full check
                            // accounts for; the loops above would not notice them.
                            return f.presetName == name;
                        })) << "unexpected proposal for " << name;

        // Reported: what was not used, and why; every source answered.
        EXPECT_EQ(updater->rejectedVersions(), c.rejected);
        // A refused version is not a failed source: the source did answer, so it counts among the
        // six and is reported in the other list.
        EXPECT_TRUE(updater->sourceFailures().empty());
        EXPECT_EQ(updater->answeredSources(), 6);

        // Update All takes everything but the downgrades, which stay until
        // one is picked on its own.
        std::vector<PendingPresetUpdate> downgrades;
        // Starts from the cache of the case, because applying adds to the stored entries and
        // replaces those of the same preset.
        updates::CachedUserAgents cache = c.cache;
        for (const auto& update : updater->pendingUpdates()) {
            if (update.isDowngrade) downgrades.push_back(update);
            else cache[update.presetName] = update.updatedUserAgent;
        }
        ASSERT_TRUE(updater->applyAllUpdates().ok());
        // Both lists come from the pending list in its order, so they can be compared directly.
        EXPECT_EQ(updater->pendingUpdates(), downgrades);
        EXPECT_EQ(updater->loadCachedUserAgents().value_or(updates::CachedUserAgents{}), cache);
        // Runs over the copy collected above, as applying an update takes it out of the updater's
        // own pending list.
        for (const auto& downgrade : downgrades) {
            ASSERT_TRUE(updater->applyUpdate(downgrade).ok());
            EXPECT_EQ(updater->loadCachedUserAgents().value_or(updates::CachedUserAgents{}).at(downgrade.presetName),
                      downgrade.updatedUserAgent);
        }
        EXPECT_TRUE(updater->pendingUpdates().empty());
    }
}

// A source can keep sending and still take too long. The test sends the Chrome file one byte at a
// time and expects the limit on the request, or the one on the whole check, to end it without harm
// to the other five.
TEST_F(PresetUpdaterTest, ASourceThatRunsOutOfTimeFailsAloneAndSaysWhy) {
    // One byte a second never stalls, so only the time limits end these.
    auto dripping = [](const std::string& name) {
        Reply reply = respond(200, fixture(name));
        // The server waits this long between two bytes of the body, so the file would take as many
        // seconds as it has bytes.
        reply.dripEvery = std::chrono::seconds(1);
        return reply;
    };
    const std::vector<std::string> chromeNames = {"Google Chrome 125 (macOS)", "Google Chrome Twice (macOS)",
                                                  "Google Chrome 125 (Android)", "Google Chrome Odd (Android)"};
    std::vector<Expected> withoutChrome;
    for (const auto& e : fullCheck)
        if (std::find(chromeNames.begin(), chromeNames.end(), e.name) == chromeNames.end()) withoutChrome.push_back(e);

    struct Case {
        const char* name;
        updates::SourceLimits limits;
    };
    // In each case one limit is 1.2 seconds and the other five minutes, so it is clear which of
    // the two ended the request.
    const Case cases[] = {
        {"the request's limit", {.requestTimeout = std::chrono::milliseconds(1200), .checkTimeout = std::chrono::minutes(5)}},
        {"the check's limit", {.requestTimeout = std::chrono::minutes(5), .checkTimeout = std::chrono::milliseconds(1200)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveAllSources();
        server.serve("/chrome", dripping("chrome-versions.json"));
        // Patient enough that the drip never counts as a stall.
        platform::CurlHttpClient patient{platform::CurlHttpClientOptions{.stallTimeout = std::chrono::seconds(5)}};
        // The two empty arguments leave the dispatcher and the clock at their defaults; only the
        // limits are set by the case.
        PresetUpdater updater(*store, bundle, endpoints(), patient, {}, {}, c.limits);
        const auto started = std::chrono::steady_clock::now();
        updater.checkForUpdatesAndWait();
        // The client's stall time is five seconds as well, so an end before that came from the
        // limit of 1.2 seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

        // What the five other sources reported is still proposed, also when the limit of the whole
        // check has run out.
        EXPECT_EQ(updater.pendingUpdates(), expectedUpdates(withoutChrome));
        const auto failures = updater.sourceFailures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].source, "Chrome versions file");
        EXPECT_TRUE(failures[0].timedOut);
        EXPECT_NE(failures[0].reason.find("timed out"), std::string::npos) << failures[0].reason;
        EXPECT_NE(failures[0].reason.find("time limit"), std::string::npos) << failures[0].reason;
    }
}

TEST_F(PresetUpdaterTest, AllSixRequestsAreUnderWayTogether) {
    // Every source holds its reply until all six requests have arrived: a
    // check that asked one source after another would wait for ever (and
    // its requests time out instead).
    std::promise<void> allArrived;
    // Each of the six replies gets a copy of this future, so a single set_value lets them all go.
    const std::shared_future<void> release = allArrived.get_future().share();
    for (const auto& [target, name] :
         std::vector<std::pair<std::string, std::string>>{{"/chrome", "chrome-versions.json"},
                                                          {"/edge-desktop", "edge-desktop.html"},
                                                          {"/edge-mobile", "edge-mobile.html"},
                                                          {lookup("535886823"), "appstore-chrome.json"},
                                                          {lookup("1288723196"), "appstore-edge.json"},
                                                          {lookup("284815942"), "appstore-google.json"}}) {
        Reply held = respond(200, fixture(name));
        held.stall = Reply::Stall::beforeHeaders;
        held.release = release;
        server.serve(target, held);
    }
    // The fixture's client gives up after half a second without data.
    platform::CurlHttpClient patient;
    PresetUpdater patientUpdater(*store, bundle, endpoints(), patient);
    // Returns while the check is still running, which leaves this thread free to count the
    // requests and release the replies.
    auto check = patientUpdater.checkForUpdates();
    // The result is kept and tested only at the end. Stopping here on a failure would leave the
    // replies unreleased while the check waits for them.
    const bool together = server.waitForRequests(6, std::chrono::seconds(10));
    allArrived.set_value();
    check.wait();
    EXPECT_TRUE(together);
    EXPECT_EQ(patientUpdater.pendingUpdates(), expectedUpdates(fullCheck));
    EXPECT_TRUE(patientUpdater.failedSources().empty());
}

TEST_F(PresetUpdaterTest, ACheckWhereEverySourceFailsSaysSoAndKeepsTheList) {
    auto updater = makeUpdater();
    updater->checkForUpdatesAndWait();
    const auto found = updater->pendingUpdates();
    ASSERT_FALSE(found.empty());
    const auto firstCheck = store->date(keys::lastPresetUpdateCheck);

    for (auto target : {"/chrome", "/edge-desktop", "/edge-mobile"}) server.serve(target, respond(503, "busy"));
    // The lookups answer 304, a status without a body. It has to count as a failure just like the
    // 503 of the pages.
    for (auto id : {"535886823", "1288723196", "284815942"}) server.serve(lookup(id), respond(304, ""));
    updater->checkForUpdatesAndWait();
    EXPECT_EQ(updater->pendingUpdates(), found) << "what the last good check found stays pending";
    EXPECT_TRUE(updater->lastCheckFailed());
    EXPECT_FALSE(updater->isChecking());
    // With the fixed clock both times are equal, so this shows that the failed check did not
    // remove the stored time.
    EXPECT_TRUE(store->date(keys::lastPresetUpdateCheck) >= firstCheck);
    // Failures are listed in a fixed order, with the three lookups before the Chrome file and the
    // two Edge pages.
    EXPECT_EQ(updater->failedSources(),
              (std::vector<std::string>{"App Store lookup of Google Chrome", "App Store lookup of Microsoft Edge",
                                        "App Store lookup of Google App", "Chrome versions file",
                                        "Edge desktop release notes", "Edge mobile release notes"}));
}

TEST_F(PresetUpdaterTest, AMissingOrBrokenDataFileProposesNothing) {
    // The three rounds stand for no file at all, JSON whose entry lacks members a preset needs,
    // and text that is not JSON. The sources still give good replies, so an empty result is due to
    // the data file.
    for (std::string content : {std::string(), std::string("[{\"name\": \"no image\"}]"), std::string("not json")}) {
        SCOPED_TRACE(content);
        TemporaryDirectory resources;
        if (!content.empty()) writeFile(resources.path() / "Presets.json", content);
        platform::Bundle otherBundle("org.vesmara.Test", resources.path());
        PresetUpdater updater(*store, otherBundle, endpoints(), client);
        updater.checkForUpdatesAndWait();
        EXPECT_TRUE(updater.pendingUpdates().empty());
        EXPECT_FALSE(updater.isChecking());
    }
}

TEST_F(PresetUpdaterTest, CacheReadsAndWrites) {
    auto updater = makeUpdater();
    // With nothing stored the result is an empty optional, not an empty map.
    EXPECT_FALSE(updater->loadCachedUserAgents());

    // The letters outside ASCII and the quotes inside a value show that the text is encoded and
    // decoded without loss.
    const updates::CachedUserAgents cache{{"Google Chrome 125 (macOS)", "Mozilla/5.0 Chrome/131.0"},
                                          {"Ünïcode (iOS)", "UA \"quoted\""}};
    EXPECT_TRUE(updater->saveCachedUserAgents(cache).ok());
    EXPECT_EQ(updater->loadCachedUserAgents(), cache);
    EXPECT_EQ(json::decodeStringMap(store->string(keys::cachedUserAgentUpdates).value()), cache);

    // Text that is not JSON, a list, a number as a value and a null as a value. One value that is
    // not text makes the whole map unreadable.
    for (const char* unreadable : {"not json", "[\"a\"]", R"({"a": 1})", R"({"a": null})"}) {
        SCOPED_TRACE(unreadable);
        EXPECT_TRUE(store->setString(unreadable, keys::cachedUserAgentUpdates).ok());
        EXPECT_FALSE(updater->loadCachedUserAgents());
    }
}

TEST_F(PresetUpdaterTest, AnUnreadableCacheCountsAsEmptyAndIsReplacedOnApply) {
    EXPECT_TRUE(store->setString("{broken", keys::cachedUserAgentUpdates).ok());
    auto updater = makeUpdater();
    updater->checkForUpdatesAndWait();
    // The same proposals as with no cache: the broken text neither stops the check nor changes its
    // starting versions.
    ASSERT_EQ(updater->pendingUpdates(), expectedUpdates(fullCheck));

    // A copy, because applying the update removes it from the pending list.
    const auto first = updater->pendingUpdates().front();
    EXPECT_TRUE(updater->applyUpdate(first).ok());
    // Nothing is carried over from the broken text; the new cache holds just this entry.
    EXPECT_EQ(updater->loadCachedUserAgents(),
              (updates::CachedUserAgents{{first.presetName, first.updatedUserAgent}}));
}

// Accepted updates stored in a form this program does not read (text that
// does not read, or a value of another type) are kept beside the store
// before the next accepted update replaces them.
TEST_F(PresetUpdaterTest, AnUnreadableCacheIsKeptBeforeAnAcceptedUpdateReplacesIt) {
    // The type column decides as much as the text does: a row of type 'json' holds a well-formed
    // map and still counts as unreadable, and so does a row of type 3.
    const struct {
        const char* type;  // SQL
        const char* value;
    } cases[] = {{"'string'", "{broken"}, {"'json'", R"js({"Safari (iOS)":"Theirs/1"})js"}, {"3", "{}"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Puts the value into SQL quotes as it is, so a value in the table must not contain a
        // single quote.
        std::string literal = "'";
        literal += c.value;
        literal += "'";
        test::writeForeignRow(store->location(), "CachedUserAgentUpdates", c.type, literal);
        // A new updater for each form, so that keptCopy speaks of this round and not of an earlier
        // one.
        auto updater = makeUpdater();
        EXPECT_FALSE(updater->loadCachedUserAgents());
        updater->checkForUpdatesAndWait();
        ASSERT_FALSE(updater->pendingUpdates().empty());
        const auto first = updater->pendingUpdates().front();
        ASSERT_TRUE(updater->applyUpdate(first).ok());
        ASSERT_FALSE(updater->keptCopy().empty());
        // The copy lies in the store's own folder, where it can be found next to the data it came
        // from.
        EXPECT_EQ(updater->keptCopy().parent_path(), store->location().parent_path());
        // The copy holds the value exactly as it was stored, without an attempt to repair or
        // reformat it.
        EXPECT_EQ(test::readFile(updater->keptCopy()), c.value);
        EXPECT_EQ(updater->loadCachedUserAgents(),
                  (updates::CachedUserAgents{{first.presetName, first.updatedUserAgent}}));
        ASSERT_TRUE(updater->applyAllUpdates().ok());
        EXPECT_TRUE(updater->keptCopy().empty()) << "told once: the cache reads again";
    }
}

// Holds the Chrome reply back to keep a check open, asks for a second one in that time, and counts
// requests to show that the second caller waits for the check already running.
TEST_F(PresetUpdaterTest, ACheckAskedForWhileOneRunsJoinsIt) {
    std::promise<void> release;
    Reply held = respond(200, fixture("chrome-versions.json"));
    held.stall = Reply::Stall::beforeHeaders;
    held.release = release.get_future().share();
    server.serve("/chrome", held);
    // Generous stall time: the held reply must not time out before release.
    platform::CurlHttpClient patient;
    PresetUpdater updater(*store, bundle, endpoints(), patient);

    auto first = updater.checkForUpdates();
    // Three lookups, then the Chrome request, which is held.
    ASSERT_TRUE(server.waitForRequests(4));
    EXPECT_TRUE(updater.isChecking());

    auto second = updater.checkForUpdates();
    // Waiting for zero time only asks for the state: the second future is not ready while the
    // Chrome reply is held.
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    release.set_value();
    second.wait();
    // The first future must be ready as soon as the second one is, because both stand for the same
    // check.
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
    EXPECT_FALSE(updater.isChecking());
    EXPECT_EQ(updater.pendingUpdates(), expectedUpdates(fullCheck));
    // The joined request sent nothing of its own.
    EXPECT_EQ(server.totalRequests(), 6);

    // Once the check has ended, asking again starts a new one.
    updater.checkForUpdatesAndWait();
    // The held reply is still set up for /chrome, but its release has been given, so the second
    // check gets it at once and sends six more requests.
    EXPECT_EQ(server.totalRequests(), 12);
}

TEST_F(PresetUpdaterTest, AnObserverMayStartTheNextCheckWhenOneEnds) {
    auto updater = makeUpdater();
    // Limits the observer to one restart. Without it the end of each check would start the next,
    // and the test would not end.
    bool restarted = false;
    std::shared_future<void> next;
    updater->addObserver([&] {
        // Observers are also told when a check starts and when the list arrives. Asking for a
        // check at those moments would join the running one.
        if (!updater->isChecking() && !restarted) {
            restarted = true;
            next = updater->checkForUpdates();  // runs on the ending check's thread
        }
    });
    updater->checkForUpdates().wait();
    ASSERT_TRUE(restarted);
    ASSERT_TRUE(next.valid());
    // The future was set on the check's thread. It is read only after the first wait has returned,
    // by which time the observer must have run.
    next.wait();
    // Two full checks of six requests show that the new check was not taken for a part of the one
    // just ending.
    EXPECT_EQ(server.totalRequests(), 12);
    EXPECT_EQ(updater->pendingUpdates(), expectedUpdates(fullCheck));
}

TEST_F(PresetUpdaterTest, StateChangesArePublishedThroughTheDispatcher) {
    std::mutex mutex;
    std::condition_variable queued;
    std::deque<PresetUpdater::Task> queue;
    // The dispatcher only puts tasks into the queue. It may be called from the check's thread,
    // which is why the queue has a lock.
    auto updater = makeUpdater([&](PresetUpdater::Task task) {
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(task));
        }
        queued.notify_one();
    });
    // These two lists need no lock, since the observer runs inside the tasks and those are run by
    // this thread.
    std::vector<std::pair<bool, std::size_t>> seen;
    std::vector<std::thread::id> threads;
    updater->addObserver([&] {
        seen.emplace_back(updater->isChecking(), updater->pendingUpdates().size());
        threads.push_back(std::this_thread::get_id());
    });

    auto done = updater->checkForUpdates();
    EXPECT_FALSE(updater->isChecking());  // not until this thread runs the queue

    // This thread plays the UI thread: it runs what the check hands over.
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        PresetUpdater::Task task;
        {
            // The lock is released before the task runs, so a task that hands over another one
            // does not wait for itself.
            std::unique_lock lock(mutex);
            // The condition also covers a task queued before the wait began, whose notice would
            // otherwise be missed. After ten seconds the test fails instead of hanging.
            ASSERT_TRUE(queued.wait_for(lock, std::chrono::seconds(10), [&] { return !queue.empty(); }));
            task = std::move(queue.front());
            queue.pop_front();
        }
        task();
    }
    // The same three steps as without a dispatcher, so handing them over neither drops nor
    // reorders a change.
    EXPECT_EQ(seen, (std::vector<std::pair<bool, std::size_t>>{{true, 0}, {true, 9}, {false, 9}}));
    // Each notice must have come on this thread, which is what code that touches a user interface
    // relies on.
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(updater->pendingUpdates(), expectedUpdates(fullCheck));
}

} // namespace
} // namespace vesmara::test
