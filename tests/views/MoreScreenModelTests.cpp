// The More tab's screen: its model over an app graph made as the app's main
// makes it (temporary stores, version sources on a loopback server), the
// real screen where what it shows is the point, and the Attributions list
// with the licences of what the app is built from.

#include "LoopbackServer.h"
#include "Model/JsonCoding.h"
#include "Platform/Bundle.h"
#include "Platform/HttpModule.h"
#include "Presets/PresetStore.h"
#include "Views/App/AppServices.h"
#include "Views/App/ViewsModule.h"
#include "Views/More/Attributions.h"
#include "Views/More/AttributionsModel.h"
#include "Views/More/FailedSources.h"
#include "Views/More/MoreModel.h"
#include "support/QtTestApplication.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPersistentModelIndex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace vesmara {
namespace {

using updates::PendingPresetUpdate;

using test::RecordingStore;

// The Chrome file for macOS and Android and the desktop Edge release notes
// name `milestone`; the App Store and the mobile Edge notes are not there.
void serveVersions(test::LoopbackServer& server, int milestone) {
    // The same number goes into the version and the milestone, so 148 gives "148.0.7800.50" with
    // milestone 148. The two have to agree: an entry whose milestone differs from its version's
    // first number is turned down, as the downgrade test below shows.
    const auto m = std::to_string(milestone);
    server.serve("/chrome", test::respond(200, R"({"mac":{"version":")" + m + R"(.0.7800.50","milestone":)" + m +
                                                   R"(},"android":{"version":")" + m + R"(.0.7800.41","milestone":)" +
                                                   m + "}}"));
    // The Edge answer is a piece of HTML and not JSON, with the version in a heading such as
    // "Version 148.0.3800.12: (Stable)". It carries the same first number as Chrome's, so one call
    // moves all three presets to one version.
    server.serve("/edge-desktop", test::respond(200, "<h2>Version " + m + ".0.3800.12: (Stable)</h2>"));
}

// Takes the place of the answers registered earlier for the same two paths, so a test can let a
// good check run first and have the next one fail with status 503.
void serveNothing(test::LoopbackServer& server) {
    server.serve("/chrome", test::respond(503, "down"));
    server.serve("/edge-desktop", test::respond(503, "down"));
}

// Each test gets its own directory, server, stores and graph. The member order matters:
// makeGraph() runs as the initialiser of graph and uses dir, server and store, so these must be
// declared above it. Destruction runs the other way round, so the graph goes before the stores and
// the server it works with.
class MoreScreenTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the graph already exists here. The version answers only
    // have to be in place before a test body calls check().
    void SetUp() override {
        ::setenv("VESMARA_OS_VERSION", "18.5", 1);
        serveVersions(server, 148);
    }
    // The environment belongs to the whole process, so a value left set would reach the tests that
    // run later in the same binary.
    void TearDown() override { ::unsetenv("VESMARA_OS_VERSION"); }

    test::TemporaryDirectory dir;
    test::LoopbackServer server;
    // Between the graph and the real store, so a test can refuse or watch
    // what the screen writes.
    std::unique_ptr<platform::KeyValueStore> store = test::openTemporaryStore(dir.path());
    // Owned by the fixture, while the recording store around it is owned by the graph. Being
    // declared above graph, it is destroyed after it.
    std::unique_ptr<test::RefusingStore> refusingStore;
    // Does not own: points at what refusingStore holds. A test sets its flag to make writes fail,
    // and clears it to let them through again.
    test::RefusingStore* refusing = nullptr;
    // Does not own: the store itself is moved into the graph, so this is good only as long as
    // graph lives.
    RecordingStore* recording = nullptr;

    // Must stay below the three pointers above. makeGraph() assigns them, and if they were
    // declared after graph their own initialisers would run later and set them back to null.
    std::unique_ptr<AppGraph> graph = makeGraph();

    // Builds the chain graph, recording store, refusing store, real store. A write from the screen
    // reaches the recorder first, then the store that may refuse it, and only then the real one.
    // Tests that use store directly go round both wrappers.
    std::unique_ptr<AppGraph> makeGraph() {
        refusingStore = std::make_unique<test::RefusingStore>(*store);
        // Lets everything through while the graph is built; a test turns refusal on when it needs
        // it.
        refusingStore->refusing = false;
        refusing = refusingStore.get();
        auto recordingStore = std::make_unique<RecordingStore>(*refusing);
        // Taken before the move below. Moving a unique_ptr hands over ownership but leaves the
        // object where it is, so the pointer stays good.
        recording = recordingStore.get();
        // The last two sources point at a path the server has no answer for, so they fail in every
        // check of this fixture. That is why the tests expect "App Store, Edge mobile release
        // notes" among the failed sources even after a good check.
        const updates::Endpoints endpoints{server.url("/chrome"), server.url("/edge-desktop"),
                                           server.url("/missing"), server.url("/missing")};
        return std::make_unique<AppGraph>(std::move(recordingStore),
                                          test::openTemporaryStore(dir.path(), "standard.sqlite3"),
                                          platform::Bundle::forExecutable(),
                                          std::make_unique<platform::CurlHttpClient>(), endpoints);
    }

    // Runs the app's version check (or waits for the one running) to its
    // end, with the main thread's events going: the updater hands its
    // results to the main thread.
    void check() {
        // Blocking on the future here would keep the main thread from handling the events that
        // deliver the results, so the loop below polls with a zero wait and handles events in
        // between, for 20 seconds at most.
        auto done = graph->updater->checkForUpdates();
        QElapsedTimer timer;
        timer.start();
        while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The loop ends for either of two reasons, so the future is asked once more to tell a
        // finished check from one that ran out of time.
        ASSERT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the check ended";
    }

    // Keeps the order of the rows, so comparing with a vector checks the order as well as the
    // names.
    static std::vector<std::string> shownNames(MoreModel& more) {
        std::vector<std::string> names;
        for (const auto& update : more.pendingUpdates()->updates()) names.push_back(update.presetName);
        return names;
    }

    // Matches the whole name, version number included. Applying an update renames the preset, so a
    // null for the old name is how the tests see that the rename took place.
    const Preset* presetNamed(const std::string& name) const {
        for (const auto& preset : graph->presets->presets())
            if (preset.name == name) return &preset;
        return nullptr;
    }

    // Reads the stored list from the real store, behind the wrappers, so it shows what was in fact
    // saved and not what was only tried. A missing key counts as an empty list, and an entry
    // without a name comes out as "".
    std::set<std::string> publishedNames() const {
        std::set<std::string> names;
        for (const auto& entry : nlohmann::json::parse(store->string("ExtensionPresets").value_or("[]")))
            names.insert(entry.value("name", ""));
        return names;
    }
};

// In the order of the rows: the tests below use row 0 for Chrome on macOS, row 1 for Chrome on
// Android and row 2 for Edge.
const std::vector<std::string> threeUpdates = {"Google Chrome 144 (macOS)", "Google Chrome 145 (Android)",
                                               "Microsoft Edge 144 (macOS)"};

// --- The list and applying updates -------------------------------------------

TEST_F(MoreScreenTest, ApplyingOneRowRemovesExactlyItsRowAndTheLibraryShowsTheNewPreset) {
    MoreModel more;
    more.setServices(graph->services.get());
    check();
    ASSERT_EQ(shownNames(more), threeUpdates);
    // Persistent indexes follow their rows through changes. When row 1 goes, the index for row 2
    // moves up to row 1 and stays valid, while the removed row's index becomes invalid. A model
    // reset would make all three invalid.
    std::vector<QPersistentModelIndex> rows;
    for (int row = 0; row < 3; ++row) rows.emplace_back(more.pendingUpdates()->index(row));
    QSignalSpy removed(more.pendingUpdates(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(more.pendingUpdates(), &QAbstractItemModel::modelReset);

    more.applyUpdate("Google Chrome 145 (Android)");

    EXPECT_EQ(shownNames(more), (std::vector<std::string>{"Google Chrome 144 (macOS)", "Microsoft Edge 144 (macOS)"}));
    ASSERT_EQ(removed.count(), 1) << "one row goes, so the list animates one row away";
    // The arguments of rowsRemoved are the parent, the first row and the last row, so index 1 is
    // the first removed row, here the Android preset's.
    EXPECT_EQ(removed[0][1].toInt(), 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_TRUE(rows[0].isValid() && rows[2].isValid()) << "the other rows keep their delegates";
    EXPECT_FALSE(rows[1].isValid());
    // The updater's own list shrinks too, not only the model the screen shows.
    EXPECT_EQ(graph->updater->pendingUpdates().size(), 2u);
    EXPECT_TRUE(more.saveError().isEmpty());

    // The library reloaded: the preset carries the new version in its user
    // agent and its name, here and in the list the extension gets.
    const Preset* renamed = presetNamed("Google Chrome 148 (Android)");
    ASSERT_NE(renamed, nullptr);
    EXPECT_NE(renamed->userAgent.find("Chrome/148.0.0.0 Mobile"), std::string::npos) << renamed->userAgent;
    EXPECT_EQ(presetNamed("Google Chrome 145 (Android)"), nullptr);
    EXPECT_NE(presetNamed("Google Chrome 144 (macOS)"), nullptr) << "not applied, not changed";
    EXPECT_TRUE(publishedNames().contains("Google Chrome 148 (Android)"));
    EXPECT_FALSE(publishedNames().contains("Google Chrome 145 (Android)"));

    // A name that is not pending (any more) changes nothing.
    more.applyUpdate("Google Chrome 145 (Android)");
    more.applyUpdate("No Such Preset");
    EXPECT_EQ(shownNames(more).size(), 2u);
    EXPECT_TRUE(more.saveError().isEmpty());

    // Applies the two rows left over from the single update above.
    more.applyAllUpdates();
    EXPECT_TRUE(shownNames(more).empty());
    EXPECT_NE(presetNamed("Google Chrome 148 (macOS)"), nullptr);
    EXPECT_NE(presetNamed("Microsoft Edge 148 (macOS)"), nullptr);
    EXPECT_TRUE(publishedNames().contains("Microsoft Edge 148 (macOS)"));
}

TEST_F(MoreScreenTest, ARowNamesThePresetAsTheDataFileWritesIt) {
    MoreModel more;
    more.setServices(graph->services.get());
    check();
    // Brings the library to 148 first, so that the names in the data file and the names in the
    // library differ from here on.
    more.applyAllUpdates();
    ASSERT_NE(presetNamed("Google Chrome 148 (Android)"), nullptr);

    // A newer version later: the row keeps the data file's name (with its
    // older number), while the library shows the preset under 148.
    serveVersions(server, 149);
    check();
    // The rows carry the same names as before the first apply, though the library has no preset
    // called 144 or 145 any more.
    ASSERT_EQ(shownNames(more), threeUpdates);
    const auto row = more.pendingUpdates()->get(1);
    EXPECT_EQ(row["presetName"].toString().toStdString(), "Google Chrome 145 (Android)");
    EXPECT_EQ(row["currentVersion"].toString().toStdString(), "148");
    EXPECT_EQ(row["updatedVersion"].toString().toStdString(), "149");
    EXPECT_EQ(row["imageName"].toString().toStdString(), "Chrome");

    // The name passed in is the row's, with 145 in it, not the library's current "Google Chrome
    // 148 (Android)". The preset is found all the same and goes from 148 to 149.
    more.applyUpdate("Google Chrome 145 (Android)");
    EXPECT_NE(presetNamed("Google Chrome 149 (Android)"), nullptr);
}

TEST_F(MoreScreenTest, ARefusedApplyKeepsTheRowAndSaysWhy) {
    MoreModel more;
    more.setServices(graph->services.get());
    check();
    // Turned on only after the check, so that the pending rows are there and the apply is the step
    // that fails.
    refusing->refusing = true;
    more.applyUpdate("Google Chrome 145 (Android)");
    EXPECT_EQ(more.saveError().toStdString(), "disk I/O error");
    EXPECT_EQ(shownNames(more), threeUpdates);
    // Cleared so that the next expectation can only be met by an error from applyAllUpdates() and
    // not by the one left from the single update.
    more.setSaveError("");
    more.applyAllUpdates();
    EXPECT_EQ(more.saveError().toStdString(), "disk I/O error");
    EXPECT_EQ(shownNames(more), threeUpdates);
    EXPECT_NE(presetNamed("Google Chrome 145 (Android)"), nullptr);

    refusing->refusing = false;
    // The rows kept after the refusal can still be applied; no new check is needed in between.
    more.applyAllUpdates();
    EXPECT_TRUE(shownNames(more).empty());
}

TEST_F(MoreScreenTest, ACheckWhileEverySourceFailsSaysSoAndKeepsWhatTheLastGoodOneFound) {
    MoreModel more;
    more.setServices(graph->services.get());
    check();
    ASSERT_EQ(shownNames(more).size(), 3u);
    // Two failed sources do not stop the other two from giving their three updates.
    EXPECT_EQ(more.failedSources().toStdString(), "App Store, Edge mobile release notes")
        << "the loopback has two of the sources";

    serveNothing(server);
    // Gathers with |= because the model is no longer checking by the time the test looks; one
    // signal sent during the check is enough to leave this true.
    bool sawChecking = false;
    QObject::connect(&more, &MoreModel::updaterChanged, [&] { sawChecking |= more.isChecking(); });
    more.checkForUpdates();
    check();  // waits for that same check
    EXPECT_TRUE(sawChecking) << "the screen is told while the check runs";
    EXPECT_FALSE(more.isChecking());
    EXPECT_EQ(shownNames(more), threeUpdates) << "not \"No Updates\": the check learnt nothing";
    EXPECT_TRUE(more.checkFailed());
    // checkFailures() carries the reason for each source, such as the status code, while
    // failedSources() below gives just the names.
    EXPECT_NE(more.checkFailures().toStdString().find("Chrome versions file: status 503"), std::string::npos)
        << more.checkFailures().toStdString();
    EXPECT_EQ(more.failedSources().toStdString(),
              "App Store, Chrome versions file, Edge desktop release notes, Edge mobile release notes");

    serveVersions(server, 148);
    check();
    // The App Store and the Edge mobile notes still fail here, yet the check does not count as
    // failed: it is enough that some sources answered.
    EXPECT_FALSE(more.checkFailed());
}

TEST_F(MoreScreenTest, EachRowSaysWhatFollowsAndUndoPutsTheUpdateAndTheSettingsBack) {
    MoreModel more;
    more.setServices(graph->services.get());
    check();
    ASSERT_EQ(shownNames(more), threeUpdates);
    // A copy, taken before anything is applied, since the updater's list is empty after
    // applyAllUpdates() and the old and new user agents are compared further down.
    const auto pending = graph->updater->pendingUpdates();
    // The settings hold a finished user agent, so the preset's placeholders are filled in first.
    // The text has to equal the preset's filled form for a setting to count as following it.
    const std::string chromeMac = fillPlaceholders(pending[0].currentUserAgent);
    ASSERT_TRUE(graph->services->settings().setGlobalUserAgent(chromeMac).ok());
    ASSERT_TRUE(graph->services->settings().addSite({"shop.example.com", chromeMac, std::nullopt}).ok());
    // The same user agent with " typed" after it stands for one the user edited. It no longer
    // equals the preset's, so it must neither be listed as following nor be changed by the update.
    ASSERT_TRUE(graph->services->settings().addSite({"typed.example.com", chromeMac + " typed", std::nullopt}).ok());
    check();  // the screen reads what follows again with the updater's news

    auto role = [&](int row, const char* name) { return more.pendingUpdates()->get(row).value(QString::fromLatin1(name)); };
    // Two entries, one for the global user agent and one for the shop site. The edited site is not
    // among them.
    EXPECT_EQ(role(0, "alsoUpdates").toStringList(), (QStringList{QString(), QStringLiteral("shop.example.com")}));
    EXPECT_TRUE(role(1, "alsoUpdates").toStringList().isEmpty());
    EXPECT_EQ(more.updateAllAlsoUpdates(), (QStringList{QString(), QStringLiteral("shop.example.com")}));
    // The review: both user agents, the changed number marked.
    EXPECT_EQ(role(0, "currentUserAgent").toString().toStdString(), pending[0].currentUserAgent);
    // The closing tags sit between the number and " Safari", which shows that the mark ends with
    // the version and does not run on into the rest of the user agent.
    EXPECT_TRUE(role(0, "updatedUserAgentMarked").toString().contains(QStringLiteral(">148.0.0.0</font></b> Safari")))
        << role(0, "updatedUserAgentMarked").toString().toStdString();
    EXPECT_TRUE(role(0, "currentUserAgentMarked").toString().contains(QStringLiteral(">144.0.0.0</font></b> Safari")));

    more.applyAllUpdates();
    EXPECT_TRUE(shownNames(more).empty());
    ASSERT_TRUE(more.canUndo());
    // One undo covers the whole Update All, so it names all three presets.
    EXPECT_EQ(more.undoPresetNames().size(), 3);
    EXPECT_EQ(graph->services->settings().globalUserAgent(), pending[0].updatedUserAgent);

    more.undoApply();
    EXPECT_FALSE(more.canUndo());
    // The rows come back in their old order from the undo itself, without another check.
    EXPECT_EQ(shownNames(more), threeUpdates);
    EXPECT_EQ(graph->services->settings().globalUserAgent(), chromeMac);
    const auto sites = graph->services->settings().siteSettings();
    // The site that followed the update goes back to the old user agent, and the edited one reads
    // as it was typed.
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[0].userAgent, chromeMac);
    EXPECT_EQ(sites[1].userAgent, chromeMac + " typed");
    // Nothing was cached before the apply, so the undo must remove the key; an empty list left
    // under it would not be the former state.
    EXPECT_FALSE(store->string("CachedUserAgentUpdates")) << "the cache as it was: absent";
    EXPECT_NE(presetNamed("Google Chrome 144 (macOS)"), nullptr) << "the library shows the preset as before";
}

TEST(FailedSourceNames, TheAppStoreIsNamedOnce) {
    struct Case {
        std::vector<std::string> failed;
        std::string shown;
    };
    // When all three App Store lookups fail they shrink to "App Store"; when only some do, their
    // apps follow in brackets. The group stands where the first lookup stood: in the last case
    // Google App fails after the Chrome file but is still listed in front of it, next to Google
    // Chrome.
    const Case cases[] = {
        {{}, ""},
        {{"Chrome versions file"}, "Chrome versions file"},
        {{"App Store lookup of Google Chrome", "App Store lookup of Microsoft Edge", "App Store lookup of Google App",
          "Edge mobile release notes"},
         "App Store, Edge mobile release notes"},
        {{"App Store lookup of Google App", "Chrome versions file"}, "App Store (Google App), Chrome versions file"},
        {{"App Store lookup of Google Chrome", "Chrome versions file", "App Store lookup of Google App"},
         "App Store (Google Chrome, Google App), Chrome versions file"},
    };
    for (const auto& c : cases) EXPECT_EQ(failedSourceNames(c.failed), c.shown);
}

// --- Automatic refresh -------------------------------------------------------

TEST_F(MoreScreenTest, ShowingTheScreenWritesNothingAndEverySwitchWritesBothKeys) {
    // Written to the real store directly, so the recorder does not see it. The two keys are given
    // different values, so that the screen meets a stored state it might be tempted to bring in
    // line.
    ASSERT_TRUE(store->setBool(true, "AutoRefreshEnabled").ok());
    ASSERT_TRUE(store->setBool(false, "ShouldExtensionUpdate").ok());
    // Drops whatever the graph wrote while it was being built, so that what is recorded from here
    // on comes from the screen.
    recording->written.clear();
    {
        MoreModel shown;
        shown.setServices(graph->services.get());
        EXPECT_TRUE(shown.isAutoRefreshEnabled()) << "the stored choice";
        // The message is only put together when the expectation fails, which is when the list has
        // a first element, so front() is never called on an empty list.
        EXPECT_TRUE(recording->written.empty()) << "first written: " << recording->written.front();
    }

    MoreModel more;
    more.setServices(graph->services.get());
    QSignalSpy changed(&more, &MoreModel::isAutoRefreshEnabledChanged);
    // The stored choice is true, so false, true, false are three real changes, and the signal
    // count at the end is 3.
    for (bool on : {false, true, false}) {
        recording->written.clear();
        // Put back to false in each round, behind the recorder, so that the check for true below
        // proves a fresh write and not one left from the round before.
        ASSERT_TRUE(store->setBool(false, "ShouldExtensionUpdate").ok());
        more.setAutoRefreshEnabled(on);
        // The order is checked too: the choice first, then the flag for the extension.
        EXPECT_EQ(recording->written, (std::vector<std::string>{"AutoRefreshEnabled", "ShouldExtensionUpdate"}));
        EXPECT_EQ(store->boolean("AutoRefreshEnabled"), on);
        // True in every round, also when auto refresh is switched off: the flag tells of a change
        // and is not a copy of the choice.
        EXPECT_TRUE(store->boolean("ShouldExtensionUpdate"));
    }
    EXPECT_EQ(changed.count(), 3);

    // The value it already has is no change.
    recording->written.clear();
    more.setAutoRefreshEnabled(false);
    EXPECT_TRUE(recording->written.empty());

    // Refused: the switch goes back to what is stored and says why.
    refusing->refusing = true;
    // The switch is off at this point, so this is a real change that gets as far as the store and
    // is refused there.
    more.setAutoRefreshEnabled(true);
    EXPECT_FALSE(more.isAutoRefreshEnabled());
    EXPECT_EQ(more.saveError().toStdString(), "disk I/O error");
    EXPECT_FALSE(store->boolean("AutoRefreshEnabled"));
}

// --- The screen --------------------------------------------------------------

class MoreViewTest : public MoreScreenTest {
protected:
    // Declared above view, so the view is destroyed before the engine it was created in. The base
    // class's graph outlives both.
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> view;

    void SetUp() override {
        // The base class sets the environment and the server's answers; without this call a check
        // in these tests would find no versions.
        MoreScreenTest::SetUp();
        // An empty text means that the views are registered; otherwise the text is shown as the
        // reason for the failure.
        ASSERT_EQ(registerViews(engine, *graph->services), "");
        QQmlComponent component(&engine);
        // A fixed size gives the lists room to lay out their rows, as no window sizes the view
        // here.
        component.setData("import QtQuick\nimport Vesmara.Views\nMoreView { width: 390; height: 800 }", QUrl());
        // create() hands the object to the caller, so the unique_ptr takes it. The cast gives null
        // both when the QML did not compile and when its root is no item, and the assertion then
        // prints the component's errors.
        view.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(view) << component.errorString().toStdString();
    }

    // isVisible() also takes the parents into account, so an item inside a hidden section counts
    // as hidden. An item that is not found is a failure of its own, so a misspelt name cannot pass
    // for a hidden item where false is expected.
    bool shown(const char* objectName) const {
        auto* item = view->findChild<QQuickItem*>(objectName);
        EXPECT_NE(item, nullptr) << objectName;
        return item && item->isVisible();
    }
    // The model the view itself holds, so what a test does to it is what the screen reacts to. It
    // must not be used once the view is gone.
    MoreModel& model() const { return *view->property("model").value<MoreModel*>(); }
};

TEST_F(MoreViewTest, NothingPendingShowsTheEmptyStateAndNoUpdateAll) {
    struct Step {
        const char* what;
        std::function<void()> run;
        bool pending;
    };
    // The steps run in this order on one and the same view, each starting from the state the last
    // one left: the third needs the rows that the second one found.
    const Step steps[] = {
        {"before any check", [] {}, false},
        {"after a check", [this] { check(); }, true},
        {"after applying all", [this] { model().applyAllUpdates(); }, false},
    };
    for (const auto& step : steps) {
        step.run();
        EXPECT_EQ(shown("noUpdates"), !step.pending) << step.what;
        EXPECT_EQ(shown("updateAllButton"), step.pending) << step.what;
        EXPECT_EQ(shown("updateRows"), step.pending) << step.what;
        // The button for checking stays in all three states, unlike the empty state and Update
        // All, which take turns.
        EXPECT_TRUE(shown("checkForUpdatesButton")) << step.what;
    }
    EXPECT_EQ(view->findChild<QQuickItem*>("repositoryName")->property("text").toString().toStdString(),
              MoreModel::sourceRepositoryName().toStdString());
}

// A downgrade for the macOS Chrome preset (144 -> 140), a Chrome entry whose
// milestone is not its version's, and a desktop Edge version no browser has.
void serveDoubtfulVersions(test::LoopbackServer& server) {
    // The macOS entry is consistent, 140 with milestone 140, and so is accepted although it is
    // lower than the preset's 144. The Android entry says 9 in its version and 149 in its
    // milestone, and is turned down.
    server.serve("/chrome", test::respond(200, R"({"mac":{"version":"140.0.7300.1","milestone":140},)"
                                               R"("android":{"version":"9.0.1.2","milestone":149}})"));
    // The first number is far above the limit of 5 digits that the model names in its message.
    server.serve("/edge-desktop", test::respond(200, "<h2>Version 999999999999999999999.0.1.0: (Stable)</h2>"));
}

TEST_F(MoreViewTest, ADowngradeIsSaidAndLeftToTheUserAndUnusedVersionsAreNamed) {
    serveDoubtfulVersions(server);
    check();
    MoreModel& more = model();
    // One row of the usual three: the Android and Edge versions were turned down, so their presets
    // have nothing pending.
    ASSERT_EQ(shownNames(more), std::vector<std::string>{"Google Chrome 144 (macOS)"});
    EXPECT_TRUE(more.pendingUpdates()->get(0)["isDowngrade"].toBool());
    // A downgrade is a pending row but is not counted for Update All, and with a count of 0 the
    // screen hides the button.
    EXPECT_EQ(more.pendingUpdates()->updateAllCount(), 0);
    // One line for each version turned down, with the version, its source and the reason.
    EXPECT_EQ(more.rejectedVersions().toStdString(),
              "9.0.1.2 from Chrome versions file (android): milestone 149 is not the version's first number\n"
              "999999999999999999999.0.1.0 from Edge desktop release notes: a number of more than 5 digits");

    // What the screen shows: the row says it lowers the version, there is
    // no Update All, and the versions not used are named under the list.
    // List delegates are children of the list only as items.
    std::function<QQuickItem*(QQuickItem*, const QString&)> find = [&](QQuickItem* item, const QString& name) {
        // Searches depth first and compares the item itself before its children. The function is
        // kept in a std::function so that it can call itself by name.
        if (item->objectName() == name) return item;
        for (auto* child : item->childItems())
            if (auto* found = find(child, name)) return found;
        // The cast gives all the return statements one type; a bare nullptr would not match the
        // others, and the lambda's return type could not be worked out.
        return static_cast<QQuickItem*>(nullptr);
    };
    auto* list = view->findChild<QQuickItem*>("updateRows");
    ASSERT_NE(list, nullptr);
    // Makes the list create its rows now. Otherwise this would wait for the next frame, and the
    // search below would find no rows.
    QMetaObject::invokeMethod(list, "forceLayout");
    auto* row = find(list, "updateRow.Google Chrome 144 (macOS)");
    ASSERT_NE(row, nullptr);
    // Searched for inside the row, since the name "versionChange" is not tied to one preset as the
    // row's own name is.
    auto* change = find(row, "versionChange");
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->property("text").toString(), QString::fromUtf8("Downgrade 144 \u2192 140"));
    EXPECT_FALSE(shown("updateAllButton"));
    const auto footer = view->findChild<QQuickItem*>("updatesSection")->property("footerText").toString();
    EXPECT_TRUE(footer.startsWith("Could not reach: App Store, Edge mobile release notes\nVersions not used:\n9.0.1.2 "))
        << footer.toStdString();

    // Update All leaves the downgrade; the row's own Update takes it.
    more.applyAllUpdates();
    EXPECT_EQ(shownNames(more), std::vector<std::string>{"Google Chrome 144 (macOS)"});
    // Update All had nothing it may apply, so it does not write the cache at all.
    EXPECT_FALSE(store->string("CachedUserAgentUpdates"));
    EXPECT_EQ(presetNamed("Google Chrome 140 (macOS)"), nullptr);
    more.applyUpdate("Google Chrome 144 (macOS)");
    EXPECT_TRUE(shownNames(more).empty());
    const Preset* lowered = presetNamed("Google Chrome 140 (macOS)");
    ASSERT_NE(lowered, nullptr);
    // The space after the number makes this the complete version, with nothing following the last
    // zero.
    EXPECT_NE(lowered->userAgent.find("Chrome/140.0.0.0 "), std::string::npos) << lowered->userAgent;
    // The number that was turned down has not reached the list for the extension either.
    for (const auto& name : publishedNames()) EXPECT_EQ(name.find("999"), std::string::npos) << name;
}

// --- Attributions --------------------------------------------------------------

std::string shellOutput(const std::string& command) {
    // Goes through the shell because the commands use redirection and several steps in one line.
    const auto result = test::runProcess({"/bin/sh", "-c", command}, "");
    // A failed command gives an empty text, even if it printed something. The callers that can use
    // a partial answer therefore end their command with "; true".
    return result.exitStatus == 0 ? result.standardOutput : std::string();
}

// Within single quotes the shell expands nothing, so paths and names arrive as they are. The word
// must not contain a single quote itself.
std::string quoted(const std::string& word) { return "'" + word + "'"; }

// The Debian source package of each package ("libcurl4" -> "curl").
std::map<std::string, std::string> sourcePackages(const std::set<std::string>& packages) {
    // The single quotes keep ${Package} from the shell, as it is dpkg-query that fills it in. The
    // doubled backslash likewise leaves the line break for dpkg-query to write.
    std::string command = "dpkg-query -W -f='${Package} ${source:Package}\\n'";
    // Appended piece by piece: GCC 12 at -O3 takes "literal" + std::string
    // for an overlapping copy and warns with -Wrestrict (a false positive of
    // that release, GCC bug 105651). The same below.
    for (const auto& package : packages) command.append(" ").append(quoted(package));
    std::map<std::string, std::string> sources;
    // dpkg-query reports failure if just one package is unknown. With "; true" the lines for the
    // others are kept, and an unknown package is simply absent from the map.
    std::istringstream lines(shellOutput(command + " 2>/dev/null; true"));
    for (std::string package, source; lines >> package >> source;) sources[package] = source;
    return sources;
}

// The source package of each file, for the files some package installed.
std::map<std::string, std::string> sourcePackagesOfFiles(const std::set<std::string>& files) {
    // Packages record some libraries under /lib, which is /usr/lib here.
    std::map<std::string, std::string> fileOf;  // as the package may record it -> file
    for (const auto& file : files) {
        // Follows symbolic links to the real file, as packages record the full name: libcurl.so.4
        // may lead to libcurl.so.4.8.0.
        const auto canonical = std::filesystem::weakly_canonical(file).string();
        fileOf[canonical] = file;
        // Asks for the path without "/usr" as well: "/usr/lib/x.so" becomes "/lib/x.so". Both
        // spellings lead back to the file as the caller named it.
        if (canonical.starts_with("/usr/")) fileOf[canonical.substr(4)] = file;
    }
    std::string command = "dpkg -S";
    for (const auto& [path, file] : fileOf) command.append(" ").append(quoted(path));
    std::map<std::string, std::string> packageOf;  // file -> package
    // As a file is recorded under one of its two spellings, some paths are expected to be unknown
    // and the command to report failure, hence "; true" again.
    std::istringstream lines(shellOutput(command + " 2>/dev/null; true"));
    for (std::string line; std::getline(lines, line);) {
        // "libcurl4:amd64: /usr/lib/x86_64-linux-gnu/libcurl.so.4.8.0"
        const auto separator = line.find(": ");
        // In the line above the first colon is followed by "amd64" and not by a space, so the
        // separator found is the one in front of the path.
        if (separator == std::string::npos) continue;
        const auto found = fileOf.find(line.substr(separator + 2));
        if (found == fileOf.end()) continue;
        // Cuts at the first colon or comma: "libcurl4:amd64" becomes "libcurl4", and of several
        // packages named for one file the first is taken.
        const auto package = line.substr(0, line.find_first_of(":,"));
        packageOf[found->second] = package;
    }
    std::set<std::string> packages;
    for (const auto& [file, package] : packageOf) packages.insert(package);
    const auto sources = sourcePackages(packages);
    std::map<std::string, std::string> result;
    // A file whose package has no known source is left out, so the result can be smaller than the
    // set passed in. The caller compares the sizes to notice this.
    for (const auto& [file, package] : packageOf)
        if (sources.contains(package)) result[file] = sources.at(package);
    return result;
}

TEST(Attributions, TheSourcesThenEveryLicenceAsPublishedThenTheTranslations) {
    const auto bundle = platform::Bundle::forExecutable();
    const auto entries = attributions(bundle);
    const auto components = licensedComponents(bundle);
    ASSERT_FALSE(components.empty()) << "the bundle lists its licences";
    // The four others are the three data sources in front and the note on translations at the end.
    ASSERT_EQ(entries.size(), components.size() + 4);

    using Kind = Dependency::Kind;
    EXPECT_EQ(entries[0].id, "itunes-lookup-api");
    EXPECT_EQ(entries[1].id, "chrome-versions");
    EXPECT_EQ(entries[1].name, "berstend/chrome-versions");
    EXPECT_EQ(entries[1].homepage, "https://github.com/berstend/chrome-versions");
    EXPECT_EQ(entries[2].id, "edge-release-notes");
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].kind, Kind::dataSource) << entries[i].id;
        EXPECT_NE(entries[i].description.find("Vesmara uses data from"), std::string::npos) << entries[i].id;
        EXPECT_TRUE(entries[i].licenseText.empty()) << entries[i].id;
    }
    EXPECT_EQ(entries.back().id, "translations");
    EXPECT_EQ(entries.back().kind, Kind::note);
    EXPECT_NE(entries.back().description.find("English only"), std::string::npos);
    for (std::size_t i = 0; i < components.size(); ++i) {
        // The libraries start behind the three data sources, so component 0 is entry 3, in the
        // same order as the bundle lists them.
        const auto& entry = entries[i + 3];
        EXPECT_EQ(entry.id, components[i].id);
        EXPECT_EQ(entry.name, components[i].name);
        EXPECT_EQ(entry.kind, Kind::library);
        EXPECT_FALSE(entry.licenseName.empty()) << entry.id << ": the licence by its name";
        EXPECT_EQ(entry.licenseName, components[i].licenseName);
        EXPECT_EQ(entry.homepage, components[i].homepage);
        // Unchanged from what the package installs.
        const auto published = platform::readFile("/usr/share/doc/" + components[i].package + "/copyright");
        // Read from the installed package, so this test needs the packages on the machine it runs
        // on.
        ASSERT_TRUE(published) << components[i].package;
        EXPECT_EQ(entry.licenseText, *published) << entry.id;
    }

    std::set<std::string> ids;
    // insert() gives false for an id that is already there, which names the section that comes
    // twice.
    for (const auto& entry : entries) EXPECT_TRUE(ids.insert(entry.id).second) << "one section per id: " << entry.id;
}

// Every address the screen shows is a public https page, whatever the run
// or the build points the version checks at (a test's loopback server, as
// here through the environment).
TEST(Attributions, EveryAddressIsAPublicPageNeverTheConfiguredSources) {
    // Only needed for its address; no answer is registered, as the test looks at the entries and
    // runs no check.
    test::LoopbackServer server;
    const std::string local = server.url("/edge-desktop");
    for (const char* name : {"VESMARA_CHROME_VERSIONS_URL", "VESMARA_EDGE_DESKTOP_RELEASE_NOTES_URL",
                             "VESMARA_EDGE_MOBILE_RELEASE_NOTES_URL", "VESMARA_APP_STORE_LOOKUP_URL"})
        ::setenv(name, local.c_str(), 1);
    test::TemporaryDirectory dir;
    AppGraph graph{test::openTemporaryStore(dir.path()), test::openTemporaryStore(dir.path(), "standard.sqlite3"),
                   platform::Bundle::forExecutable(), std::make_unique<platform::CurlHttpClient>(),
                   updates::Endpoints::configured()};
    AttributionsModel model;
    model.setServices(graph.services.get());
    const auto entries = model.entries();
    ASSERT_FALSE(entries.isEmpty());
    for (const auto& value : entries) {
        const auto entry = value.toMap();
        const std::string id = entry["id"].toString().toStdString();
        const QString homepage = entry["homepage"].toString();
        // Notes are left out here, since they need not have a page of their own.
        if (entry["kind"].toString() != QLatin1String("note")) {
            // In strict mode a malformed address gives an invalid URL with an empty scheme, so it
            // fails the next expectation instead of being repaired quietly.
            const QUrl url(homepage, QUrl::StrictMode);
            EXPECT_EQ(url.scheme(), QStringLiteral("https")) << id;
            EXPECT_FALSE(url.host().isEmpty()) << id;
            // -1 means that the address names no port; the loopback server's address does name
            // one.
            EXPECT_EQ(url.port(), -1) << id;
            EXPECT_FALSE(url.host() == QLatin1String("localhost") || url.host().startsWith(QLatin1String("127.")) ||
                         url.host().startsWith(u'['))
                << id << ": " << homepage.toStdString();
            // Shown without its scheme.
            EXPECT_TRUE(homepage.endsWith(entry["homepageText"].toString()) ||
                        homepage.endsWith(entry["homepageText"].toString() + u'/'))
                << id;
            EXPECT_FALSE(entry["homepageText"].toString().startsWith(QLatin1String("https:"))) << id;
        }
        for (const auto& key : {"homepage", "description", "name", "licenseName"})
            EXPECT_EQ(entry[QLatin1String(key)].toString().indexOf(QString::fromStdString(local).section(u'/', 0, 2)),
                      -1)
                << id << " " << key;
        // Checked both ways: every library has its text, and no source or note claims to have one.
        EXPECT_EQ(entry["hasLicenseText"].toBool(), entry["kind"].toString() == QLatin1String("library")) << id;
    }
    for (const char* name : {"VESMARA_CHROME_VERSIONS_URL", "VESMARA_EDGE_DESKTOP_RELEASE_NOTES_URL",
                             "VESMARA_EDGE_MOBILE_RELEASE_NOTES_URL", "VESMARA_APP_STORE_LOOKUP_URL"})
        ::unsetenv(name);
}

TEST(Attributions, TheScreenKeepsEveryLineOfEveryText) {
    AttributionsModel model;
    // Ends with a line break, as licence files do, so there are 95 breaks for 95 lines.
    const std::string longText = [] {
        std::string text;
        for (int line = 1; line <= 95; ++line) text += "line " + std::to_string(line) + "\n";
        return text;
    }();
    model.setSections({{"a", "A", "one\n\nthree"}, {"b", "B", longText}, {"c", "C", ""}});
    // 95 lines make pieces of 40, 40 and 15. The short text takes one row, and so does the empty
    // one, which would otherwise have no place in the list.
    ASSERT_EQ(model.count(), 1 + 3 + 1) << "95 lines in pieces of 40";
    std::map<std::string, std::string> joined;
    for (int row = 0; row < model.count(); ++row) {
        const auto piece = model.get(row);
        const auto id = piece["sectionId"].toString().toStdString();
        // Has to come before joined[id] below, which creates the entry; after that, no piece would
        // count as the first.
        EXPECT_EQ(piece["isFirst"].toBool(), !joined.contains(id)) << row;
        // The break at which a text is cut belongs to neither piece, so it is put back in front of
        // each piece but the first.
        auto& text = joined[id];
        // Piece by piece: see sourcePackages for GCC 12's -Wrestrict.
        text.append(piece["isFirst"].toBool() ? "" : "\n").append(piece["text"].toString().toStdString());
    }
    // The empty line in the middle survives the splitting.
    EXPECT_EQ(joined["a"], "one\n\nthree");
    EXPECT_EQ(joined["b"] + "\n", longText) << "only the closing line break goes";
    EXPECT_EQ(joined["c"], "");
    // Section "a" takes row 0 alone, so "b" starts at row 1 and its three pieces reach row 3.
    EXPECT_EQ(model.firstRowOf("b"), 1);
    EXPECT_EQ(model.sectionNames(), (QStringList{"A", "B", "C"}));

    // One section's text alone, as its full-text screen shows it.
    model.setSectionId(QStringLiteral("b"));
    ASSERT_EQ(model.count(), 3);
    EXPECT_EQ(model.get(0)["isFirst"].toBool(), true);
    EXPECT_EQ(model.get(2)["isLast"].toBool(), true);
    for (int row = 0; row < model.count(); ++row) EXPECT_EQ(model.get(row)["sectionId"].toString(), "b");
    EXPECT_EQ(model.get(0)["text"].toString().section(u'\n', 0, 0), QStringLiteral("line 1"));
    EXPECT_EQ(model.get(2)["text"].toString().section(u'\n', -1), QStringLiteral("line 95"));
    EXPECT_EQ(model.sectionNames(), (QStringList{"A", "B", "C"})) << "the entries stay all there";
    // Clearing the id brings back all five rows, so choosing a section does not drop the others
    // from the model.
    model.setSectionId(QString());
    EXPECT_EQ(model.count(), 5);
}

#ifdef VESMARA_APP_LINK_INPUTS
// Every library the app is linked with (shared ones it needs at run time,
// static ones built into it) comes from a package whose licence the screen
// shows; so does what it compiles in from headers and the fonts its type
// scale names.
TEST(Attributions, EveryLibraryTheAppLinksHasItsLicence) {
    // The rest relies on the package database, so on other systems the test is skipped and not
    // failed.
    if (shellOutput("command -v dpkg-query").empty()) GTEST_SKIP() << "no Debian package database here";
    std::set<std::string> licensed;
    for (const auto& component : licensedComponents(platform::Bundle::forExecutable()))
        licensed.insert(component.package);
    const auto licensedSources = sourcePackages(licensed);
    // A package that is not installed is absent from the map, which makes it smaller than the set
    // of licences.
    ASSERT_EQ(licensedSources.size(), licensed.size()) << "every licence comes from an installed package";
    // Compared by source package, because one source can give several binary packages: the library
    // the app loads and the package whose licence is listed may have different names but both come
    // from "curl".
    std::set<std::string> shown;
    for (const auto& [package, source] : licensedSources) shown.insert(source);

    // The app and the HTTP module it loads on its first request, each with
    // the linker's list of what it was built from.
    std::vector<std::pair<std::string, std::string>> binaries{{"vesmara", VESMARA_APP_LINK_INPUTS}};
#ifdef VESMARA_HTTP_MODULE_LINK_INPUTS
    binaries.emplace_back(platform::httpModuleFileName, VESMARA_HTTP_MODULE_LINK_INPUTS);
#endif
    std::set<std::string> files;
    for (const auto& [name, linkInputs] : binaries) {
        // The shared libraries the binary itself needs at run time (not what
        // those need in turn): "libcurl.so.4 => /lib/x86_64-linux-gnu/libcurl.so.4 (0x...)".
        const auto binary = test::builtExecutable(name).string();
        // Lists the direct needs as "[libcurl.so.4]". ldd gives the path of each library but also
        // lists what those libraries need in turn, so a line from ldd counts only if its name is
        // found here in brackets.
        const std::string needs = shellOutput("readelf -d " + quoted(binary));
        std::istringstream loaded(shellOutput("ldd " + quoted(binary)));
        for (std::string line; std::getline(loaded, line);) {
            const auto arrow = line.find(" => ");
            const auto start = line.find_first_not_of(" \t");
            // Lines without an arrow, such as the one for the dynamic loader, name no library to
            // look up.
            if (arrow == std::string::npos || start >= arrow) continue;
            // Piece by piece: see sourcePackages for GCC 12's -Wrestrict.
            if (needs.find(std::string("[").append(line, start, arrow - start).append("]")) == std::string::npos)
                continue;
            // Takes the path between the arrow and the address. With the arrow at 13 the path
            // starts at 17, and with " (" at 23 its length is 23 - 13 - 4 = 6, as for "/lib/x".
            files.insert(line.substr(arrow + 4, line.find(" (", arrow) - arrow - 4));
        }
        // The system's static archives, built into it.
        std::ifstream inputs(linkInputs);
        ASSERT_TRUE(inputs) << "the linker's list of inputs: " << linkInputs;
        // Keeps only archives under /usr; static libraries from the project's own build directory
        // belong to no package.
        for (std::string word; inputs >> word;)
            if (word.ends_with(".a") && word.starts_with("/usr/")) files.insert(word);
    }

    const auto linked = sourcePackagesOfFiles(files);
    // A file no package claims is missing from the map, so equal sizes show that none was passed
    // over in silence.
    EXPECT_EQ(linked.size(), files.size()) << "every file is a package's";
    std::set<std::string> sources;
    for (const auto& [file, source] : linked) {
        sources.insert(source);
        EXPECT_TRUE(shown.contains(source)) << source << " (" << file << ") has no licence on the screen";
    }
    // Guards against a search that finds too little: with no libraries collected, the loop above
    // would have nothing to check and would pass.
    for (const char* expected : {"sqlite3", "curl", "gumbo-parser", "re2", "qt6-base", "glibc"})
        EXPECT_TRUE(sources.contains(expected)) << expected << ": the app is found to link it";

    // What it compiles in from headers, and the fonts its type scale names.
    for (const auto& [package, source] : sourcePackages({"nlohmann-json3-dev", "fonts-inter", "fonts-dejavu-core"}))
        EXPECT_TRUE(shown.contains(source)) << package;
}
#endif

} // namespace
} // namespace vesmara
