// The Presets tab's screen models over an app graph made on temporary
// stores, as the app's main makes its own: the lists and what hiding,
// unhiding, deleting and undoing do to the library; the detail screen's
// copy and its refresh; the editor's load and save rules; the reference
// rows; and the list the extension's host hands out after each change.

#include "Model/JsonCoding.h"
#include "Platform/Bundle.h"
#include "Presets/PresetStore.h"
#include "Views/App/AppServices.h"
#include "Views/Presets/PresetDetailModel.h"
#include "Views/Presets/PresetEditorModel.h"
#include "Views/Presets/PresetValue.h"
#include "Views/Presets/PresetsModel.h"
#include "Views/Presets/ReferenceRow.h"
#include "support/QtTestApplication.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace vesmara {
namespace {

using Json = nlohmann::json;

// These ids repeat entries of kDataFile, and find() compares them with the text of a preset's id.
// A changed id in the data has to be changed here as well, or find() returns null and the tests
// dereference it.
constexpr const char* kDefaultId = "AAAAAAAA-0000-4000-8000-000000000001";
constexpr const char* kSafariId = "AAAAAAAA-0000-4000-8000-000000000002";
constexpr const char* kMacId = "AAAAAAAA-0000-4000-8000-000000000005";

// Two presets named "Twin" (hidden at first start with every name that is
// not default-visible), one preset with an empty user agent, one whose
// icon is a symbol and one whose icon is neither image nor symbol.
const char* kDataFile = R"js([
  {"id":"AAAAAAAA-0000-4000-8000-000000000001","name":"Default (Don't Change)","imageName":"Safari","userAgent":"","viewport":""},
  {"id":"AAAAAAAA-0000-4000-8000-000000000002","name":"Safari (iOS)","imageName":"Safari",
   "userAgent":"Safari/iOS %OS_MAJOR%_%OS_MINOR%","viewport":"Mobile",
   "source":"https://developer.example/ua","sources":["https://notes.example/safari",""]},
  {"id":"AAAAAAAA-0000-4000-8000-000000000003","name":"Twin","imageName":"Chrome","userAgent":"Twin/1","viewport":"Desktop"},
  {"id":"AAAAAAAA-0000-4000-8000-000000000004","name":"Twin","imageName":"Chrome","userAgent":"Twin/2","viewport":"Tablet"},
  {"id":"AAAAAAAA-0000-4000-8000-000000000005","name":"Safari (macOS)","imageName":"globe","userAgent":"Safari/mac","viewport":""},
  {"id":"AAAAAAAA-0000-4000-8000-000000000006","name":"Google Chrome 145 (iOS)","imageName":"no-such-icon",
   "userAgent":"CriOS/145"}
])js";

// The resources of the built app with the data file above.
std::filesystem::path makeResources(const std::filesystem::path& directory) {
    // The string table and the images are the built app's own, so texts and icon addresses are
    // checked against what ships; Presets.json alone is replaced. The target directory has to
    // start without these names, because copying onto an existing file or linking over an existing
    // entry throws.
    const auto shipped = platform::resourceDirectoryForExecutable();
    std::filesystem::copy(shipped / "Localizable.json", directory / "Localizable.json");
    std::filesystem::create_directory_symlink(shipped / "Images", directory / "Images");
    test::writeFile(directory / "Presets.json", kDataFile);
    return directory;
}

// The members are initialised in the order they are declared, and that order carries the fixture.
// The folders come first, then the shared store inside one of them, then the pointer that wrap()
// fills in, then the graph that calls wrap(), and last the reference into the graph. Destruction
// runs the other way round, so the graph goes before the store its wrapper is built over. Moving a
// member can break either end.
class PresetsScreenTest : public ::testing::Test {
protected:
    // gtest builds the fixture before it calls SetUp, so the graph exists before this variable is
    // set. The version therefore reaches only code that reads it later, such as the filling in of
    // placeholders during a test.
    void SetUp() override { ::setenv("VESMARA_OS_VERSION", "18.5", 1); }
    // The tests share one process, so the variable is taken away again and does not reach tests
    // that run after this one.
    void TearDown() override { ::unsetenv("VESMARA_OS_VERSION"); }

    // Declared ahead of the stores so that the folder is there before they open their files in it
    // and is still there when they are destroyed.
    test::TemporaryDirectory config;
    test::TemporaryDirectory resources;
    // The shared store where the host looks for it under XDG_CONFIG_HOME.
    std::unique_ptr<platform::KeyValueStore> shared = test::openTemporaryStore(storeFolder());
    // Points at the wrapper that the graph owns, so it must not be deleted here or used after the
    // graph is gone. It has to stay declared before graph: wrap() assigns it while graph is being
    // initialised, and an initialiser that ran later would set it back to null.
    test::RefusingStore* refusing = nullptr;
    // The first store is the shared one behind the refusing wrapper, the second a plain standard
    // store in the same temporary folder. What the graph writes to shared data therefore passes
    // through the wrapper, while tests that use *shared directly go round it.
    AppGraph graph{wrap(), test::openTemporaryStore(config.path(), "standard.sqlite3"),
                   platform::Bundle("org.vesmara.Vesmara", makeResources(resources.path())),
                   std::make_unique<platform::CurlHttpClient>(), updates::Endpoints{}};
    // This is the graph's own store of presets and not a second one over the same data. A change
    // made through it reaches the screen models without any reload.
    PresetStore& library = *graph.presets;

    // Runs while shared is being initialised, so it may use config, which is already built, but
    // none of the members declared further down.
    std::filesystem::path storeFolder() {
        const auto folder = config.path() / "group.org.vesmara.Vesmara";
        std::filesystem::create_directories(folder);
        return folder;
    }

    // Puts the wrapper between the graph and the shared store. The raw pointer is taken before
    // ownership moves to the caller, and refusing starts as false so that the graph's start and
    // the test's preparations can write. A test switches it to true when it wants later writes to
    // fail.
    std::unique_ptr<platform::KeyValueStore> wrap() {
        auto store = std::make_unique<test::RefusingStore>(*shared);
        store->refusing = false;
        refusing = store.get();
        return store;
    }

    // The model is handed over connected to the services but not active. Tests of reading on show,
    // or of following other programs, call setActive themselves, so what they see before that call
    // comes from the library's own notices.
    std::unique_ptr<PresetsModel> screen() {
        auto model = std::make_unique<PresetsModel>();
        model->setServices(graph.services.get());
        return model;
    }

    // Keeps the order and the duplicates, so an expectation on the result checks positions as well
    // as membership. The overload below does the same for the plain vectors that the library and
    // the JSON decoder return.
    static std::vector<std::string> names(const PresetListModel& list) {
        std::vector<std::string> result;
        for (const auto& preset : list.presets()) result.push_back(preset.name);
        return result;
    }
    static std::vector<std::string> names(const std::vector<Preset>& presets) {
        std::vector<std::string> result;
        for (const auto& preset : presets) result.push_back(preset.name);
        return result;
    }

    // The names in the list the host hands the extension for "getPresets".
    std::vector<std::string> hostPresetNames() {
        // Runs the built host as a process of its own, with one framed message on its input. It
        // finds the store through XDG_CONFIG_HOME, so it sees what has really been stored and
        // nothing that is held only in this process. The OS version is passed along explicitly.
        const auto result = test::runProcess({test::builtExecutable("vesmara-extension").string()},
                                             test::frame(R"({"function":"getPresets"})"),
                                             {"XDG_CONFIG_HOME=" + config.path().string(), "VESMARA_OS_VERSION=18.5"});
        const auto replies = test::unframe(result.standardOutput);
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the next line leaves early. Without that return, replies[0] would be read from
        // an empty list when the host answers nothing.
        EXPECT_EQ(replies.size(), 1u) << result.standardError;
        if (replies.size() != 1) return {};
        // Two parses are needed because the reply is JSON whose message.presets is a string that
        // holds the list as JSON text again.
        const auto list = Json::parse(Json::parse(replies[0])["message"]["presets"].get<std::string>());
        std::vector<std::string> listed;
        for (const auto& entry : list) listed.push_back(entry["name"]);
        return listed;
    }

    // The id is the one a new Preset comes with. Tests that look for the preset after adding it,
    // by preset.id or mine.id, rely on the library storing it under that same id. Fields not set
    // here, such as the viewport and the references, keep their defaults.
    Preset custom(const std::string& name, const std::string& userAgent = "Custom/1.0") {
        Preset preset;
        preset.name = name;
        preset.imageName = "Safari";
        preset.userAgent = userAgent;
        return preset;
    }

    // The pointer leads into the library's own list, so use it at once or copy the preset: a
    // change to the library may replace what it points to. For an unknown id it is null, which the
    // callers do not check, since they pass ids from kDataFile.
    const Preset* find(const std::string& id) {
        for (const auto& preset : library.presets())
            if (preset.id.text() == id) return &preset;
        return nullptr;
    }
};

// --- The lists ------------------------------------------------------------

TEST_F(PresetsScreenTest, ListsFollowTheLibraryWhateverChangesIt) {
    // The model is made before the changes that follow, and it is not told about them. The lists
    // it shows afterwards prove that it listens to the library.
    auto model = screen();
    using Names = std::vector<std::string>;
    // The empty user agent is never on the visible tab; both Twins are hidden.
    EXPECT_EQ(names(*model->builtInPresets()), (Names{"Safari (iOS)", "Safari (macOS)", "Google Chrome 145 (iOS)"}));
    EXPECT_EQ(names(*model->hiddenPresets()), (Names{"Twin", "Twin"}));
    EXPECT_EQ(model->customPresets()->count(), 0);

    // Another view of the library (an editor, the More tab's reload) changes it.
    ASSERT_TRUE(library.addPreset(custom("Mine")).ok());
    EXPECT_EQ(names(*model->customPresets()), Names{"Mine"});
    ASSERT_TRUE(library.hidePreset(*find(kDefaultId)).ok());
    EXPECT_EQ(names(*model->hiddenPresets()), (Names{"Default (Don't Change)", "Twin", "Twin"}))
        << "hidden by name, it is listed there whatever its user agent";

    // Unhiding it from that tab brings it back to the library, but not to
    // the visible tab.
    model->unhide(0);
    // Row 0 was the default preset, because the hidden list keeps the order of the data file and
    // that preset comes first in it. The Twins move up in its place.
    EXPECT_EQ(names(*model->hiddenPresets()), (Names{"Twin", "Twin"}));
    EXPECT_FALSE(library.hiddenPresetNames().contains("Default (Don't Change)"));
    EXPECT_EQ(model->builtInPresets()->count(), 3);

    // Two presets of one name go and come back together.
    model->unhide(1);
    // Row 1 was the second Twin. Hiding is kept by name, so taking that one name off the hidden
    // names frees both presets and leaves the list empty.
    EXPECT_EQ(model->hiddenPresets()->count(), 0);
    EXPECT_EQ(names(*model->builtInPresets()),
              (Names{"Safari (iOS)", "Twin", "Twin", "Safari (macOS)", "Google Chrome 145 (iOS)"}));
    // Row 2 is again the second Twin, after Safari (iOS) and the first Twin. One call hides both,
    // for the same reason.
    model->hide(2);
    EXPECT_EQ(names(*model->hiddenPresets()), (Names{"Twin", "Twin"}));

    // Everything hidden: the visible tab holds only the custom presets.
    while (model->builtInPresets()->count() > 0) model->hide(0);
    // The five are the two Twins, both Safaris and Chrome. The default preset is not among them:
    // it was unhidden above and was never on the visible tab for the loop to reach. The loop takes
    // row 0 each time because the list gets shorter under it.
    EXPECT_EQ(model->hiddenPresets()->count(), 5);
    EXPECT_EQ(names(*model->customPresets()), Names{"Mine"});

    // Another program's change shows when the screen is shown again.
    {
        // A second PresetStore on the same stored data plays the other program. It writes without
        // the graph's library taking part, so the library has no change of its own to announce.
        PresetStore other(*shared, graph.bundle);
        ASSERT_TRUE(other.unhidePreset("Safari (macOS)").ok());
    }
    // Still empty, although the store already says otherwise. This makes the next check
    // meaningful: it is setActive(true) that reads the store again.
    EXPECT_EQ(model->builtInPresets()->count(), 0);
    model->setActive(true);
    EXPECT_EQ(names(*model->builtInPresets()), Names{"Safari (macOS)"});
}

// --- The search ------------------------------------------------------------

TEST_F(PresetsScreenTest, ASearchFindsPresetsByNameOrUserAgentAsWrittenOrSent) {
    // This preset is never added to the library. The search rule is a free function of a preset, a
    // text and the bundle, so it can be tried without a list.
    Preset safari;
    safari.name = "Safari (iOS)";
    safari.userAgent = "Mozilla/5.0 (iPhone; CPU iPhone OS %OS_MAJOR%_%OS_MINOR% like Mac OS X)";
    struct Case {
        const char* text;
        bool found;
    };
    // VESMARA_OS_VERSION is 18.5: the user agent is sent with 18_5.
    const Case cases[] = {
        {"", true},           {"   ", true},          {"safari", true},      {"SAFARI", true},
        {"(ios)", true},      {"iphone", true},       {"18_5", true},        {"%OS_MAJOR%", true},
        {"safari iphone", true},                      {"  iphone\tsafari ", true},
        {"safari android", false},                    {"chrome", false},     {"18_4", false},
    };
    // The cases together give the rule. Blank text finds everything, case does not count, and the
    // text is split at white space into words that must all be found, whether in the name or in
    // the user agent. For "safari iphone" the first word is in the name alone and the second in
    // the user agent alone, and that is a match; "safari android" fails because of its second
    // word. "18_5" is found in the text as sent and "%OS_MAJOR%" in the text as written.
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(presetMatchesSearch(safari, text, &graph.bundle), c.found) << "\"" << c.text << "\"";
    }
    // A preset without a user agent is found by its name alone.
    Preset builtIn;
    builtIn.name = "Default (Don't Change)";
    builtIn.isBuiltIn = true;
    EXPECT_TRUE(presetMatchesSearch(builtIn, QStringLiteral("don't"), &graph.bundle));
    EXPECT_FALSE(presetMatchesSearch(builtIn, QStringLiteral("mozilla"), &graph.bundle));
}

// The additions come before the model is made, so it starts from a library that already has custom
// presets, and the later ones then test the following. The order Mine A, Other, Mine B, Agent Only
// matters, because undo has to bring it back.
TEST_F(PresetsScreenTest, ASearchNarrowsEveryListAndRowsActOnTheRowsShown) {
    for (const char* name : {"Mine A", "Other", "Mine B"}) ASSERT_TRUE(library.addPreset(custom(name)).ok());
    ASSERT_TRUE(library.addPreset(custom("Agent Only", "MineAgent/2")).ok());
    auto model = screen();
    using Names = std::vector<std::string>;
    // Made before the first search so that the count of one belongs to that single setSearchText
    // call.
    QSignalSpy changed(model.get(), &PresetsModel::searchTextChanged);

    model->setSearchText(QStringLiteral("mine"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(names(*model->customPresets()), (Names{"Mine A", "Mine B", "Agent Only"})) << "by name or user agent";
    EXPECT_EQ(model->builtInPresets()->count(), 0);
    EXPECT_EQ(model->hiddenPresets()->count(), 0);

    model->setSearchText(QStringLiteral("twin"));
    EXPECT_EQ(names(*model->hiddenPresets()), (Names{"Twin", "Twin"}));
    EXPECT_EQ(model->customPresets()->count(), 0);
    model->setSearchText(QStringLiteral("safari"));
    EXPECT_EQ(names(*model->builtInPresets()), (Names{"Safari (iOS)", "Safari (macOS)"}));

    // Row 1 of the list as shown is Safari (macOS): that one is hidden, and
    // the search keeps finding it on the hidden tab.
    model->hide(1);
    EXPECT_TRUE(library.hiddenPresetNames().contains("Safari (macOS)"));
    EXPECT_FALSE(library.hiddenPresetNames().contains("Safari (iOS)"));
    EXPECT_EQ(names(*model->hiddenPresets()), Names{"Safari (macOS)"});
    // Row 0 here is Safari (macOS) because the search leaves the Twins out. In the whole hidden
    // list a Twin stands at row 0, so a row number applied to the wrong list would free the Twins
    // and the check below would fail.
    model->unhide(0);
    EXPECT_FALSE(library.hiddenPresetNames().contains("Safari (macOS)"));

    // A deletion under a search removes the row shown, and undo puts it
    // back where it stood in the whole list, not among the rows shown.
    model->setSearchText(QStringLiteral("mine"));
    model->deleteCustomAt(0);
    // Read from the library and not from the model, because the model's list is still narrowed by
    // the search and would leave out "Other".
    EXPECT_EQ(names(library.customPresets()), (Names{"Other", "Mine B", "Agent Only"}));
    model->setSearchText({});
    model->undoDelete();
    EXPECT_EQ(names(library.customPresets()), (Names{"Mine A", "Other", "Mine B", "Agent Only"}));
    EXPECT_EQ(names(*model->customPresets()), (Names{"Mine A", "Other", "Mine B", "Agent Only"}));

    // The search follows the library's changes: a preset added that it
    // finds is listed, one it does not find is not.
    model->setSearchText(QStringLiteral("mine"));
    ASSERT_TRUE(library.addPreset(custom("Mine C")).ok());
    ASSERT_TRUE(library.addPreset(custom("Yours")).ok());
    // Mine C comes last because custom presets are listed in the order they were added; the search
    // takes rows out but does not sort them.
    EXPECT_EQ(names(*model->customPresets()), (Names{"Mine A", "Mine B", "Agent Only", "Mine C"}));
    model->setSearchText({});
    // Six are the four from the start plus Mine C and Yours, which the search had kept out of
    // sight but not out of the library.
    EXPECT_EQ(model->customPresets()->count(), 6);
    EXPECT_EQ(model->builtInPresets()->count(), 3);
}

TEST_F(PresetsScreenTest, RowsShowCaptionAndIconByTheRules) {
    auto model = screen();
    // The rows follow the data file: 0 is Safari (iOS), with the viewport Mobile and an image of
    // the app; 1 is Safari (macOS), with an empty viewport text and the symbol globe; 2 is Chrome,
    // with no viewport entry and an icon name that nothing knows.
    const auto& rows = *model->builtInPresets();
    struct Case {
        int row;
        const char* caption;
        bool image;
    };
    // Mobile has a caption; an empty viewport text or none has none. An
    // image asset has an address; a symbol name or an unknown name has none
    // (the row then draws the symbol, or nothing).
    const Case cases[] = {{0, "Mobile", true}, {1, "", false}, {2, "", false}};
    for (const auto& c : cases) {
        const auto item = rows.get(c.row);
        EXPECT_EQ(item["viewportCaption"].toString().toStdString(), c.caption) << c.row;
        EXPECT_EQ(!item["imageUrl"].toUrl().isEmpty(), c.image) << c.row;
    }
    // The name is passed on even when there is no image address, since it is what the row needs to
    // draw the symbol.
    EXPECT_EQ(rows.get(1)["imageName"].toString(), QStringLiteral("globe"));
}

TEST_F(PresetsScreenTest, DeletingSavesOncePerPositionAndUndoPutsEachBack) {
    for (const char* name : {"A", "B", "C", "D"}) ASSERT_TRUE(library.addPreset(custom(name)).ok());
    auto model = screen();
    int changes = 0;
    // Registered after the four additions, so the counter starts at zero for the deletion. It has
    // to be read before the undo, which changes the library again.
    library.observePresets([&] { ++changes; });
    QSignalSpy undo(model.get(), &PresetsModel::undoChanged);

    // The positions refer to the list as it stands before the call, so B, C and D go and A stays.
    // Deleting in the order given would go wrong: once row 3 and then row 1 are gone, only A and C
    // are left and there is no row 2.
    model->deleteCustom({3, 1, 2});  // the order given does not matter
    EXPECT_EQ(changes, 3) << "one stored change per deleted row";
    EXPECT_EQ(names(*model->customPresets()), std::vector<std::string>{"A"});
    // Decodes the stored text itself, which shows that the deletion reached the store and not just
    // the lists in memory.
    EXPECT_EQ(names(*json::decodePresets(*shared->string("CustomPresets"))), std::vector<std::string>{"A"});
    EXPECT_TRUE(model->canUndo());
    EXPECT_EQ(model->undoText(), QStringLiteral("Deleted 3 presets"));

    model->undoDelete();
    EXPECT_EQ(names(*model->customPresets()), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(names(*json::decodePresets(*shared->string("CustomPresets"))),
              (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_FALSE(model->canUndo());

    // The offer ends by itself.
    model->setUndoInterval(10);
    // The short interval is set before this deletion so that it applies to the new offer. The
    // earlier offer was already used up by the undo.
    model->deleteCustomAt(0);
    EXPECT_EQ(model->undoText(), QStringLiteral("Deleted “A”"));
    // qWaitFor keeps the event loop running, which a timer needs in order to fire. The 2000 ms are
    // an upper limit for slow machines; the wait ends as soon as the offer is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->canUndo(); }, 2000));
    // An undo after the offer has ended does nothing, so A stays deleted.
    model->undoDelete();
    EXPECT_EQ(names(*model->customPresets()), (std::vector<std::string>{"B", "C", "D"}));
    // Four changes are certain: the first offer, its undo, the second offer and its end. The check
    // is a lower bound, so a model that announces more steps in between still passes.
    EXPECT_GE(undo.count(), 4);
}

TEST_F(PresetsScreenTest, ARefusedChangeIsShownAndChangesNothing) {
    ASSERT_TRUE(library.addPreset(custom("Kept")).ok());
    auto model = screen();
    // Kept had to be added first, because from here on what the graph tries to write to the shared
    // store is refused.
    refusing->refusing = true;
    model->hide(0);
    EXPECT_EQ(model->saveError(), QStringLiteral("disk I/O error"));
    // Cleared between the two attempts. Otherwise the message left by hide would satisfy the check
    // meant for the deletion.
    model->setSaveError({});
    model->deleteCustomAt(0);
    EXPECT_EQ(model->saveError(), QStringLiteral("disk I/O error"));
    EXPECT_FALSE(model->canUndo()) << "nothing was deleted";
    // The lists still show what is stored: a refused change must not stay behind in memory, or the
    // screen would differ from the store until the next reload.
    EXPECT_EQ(model->builtInPresets()->count(), 3);
    EXPECT_EQ(model->customPresets()->count(), 1);
}

TEST_F(PresetsScreenTest, KeptUnreadablePresetsAreShownOnce) {
    // Written straight to the shared store, so the library does not know of the unreadable text
    // until the reload below.
    ASSERT_TRUE(shared->setString("[{broken", "CustomPresets").ok());
    auto model = screen();
    ASSERT_TRUE(library.reloadPresets().ok());
    // Reading the broken text succeeds and reports no copy yet. The copy is made when a save is
    // about to replace the text, which the editor does next.
    EXPECT_TRUE(model->keptCopy().isEmpty());
    PresetEditorModel editor;
    editor.setServices(graph.services.get());
    editor.setName("New");
    editor.setUserAgent("New/1.0");
    editor.save();
    ASSERT_FALSE(model->keptCopy().isEmpty());
    // The path leads to a file with the old text unchanged, so the user can still get at it after
    // the new preset has taken its place in the store.
    EXPECT_EQ(test::readFile(model->keptCopy().toStdString()), "[{broken");
    model->setKeptCopy({});
    // The stored text is readable again after the editor's save, so neither this reload nor the
    // next addition has anything to set aside, and the notice that was put away stays away.
    ASSERT_TRUE(library.reloadPresets().ok());
    ASSERT_TRUE(library.addPreset(custom("Another")).ok());
    EXPECT_TRUE(model->keptCopy().isEmpty());
}

// --- What the extension's host hands out -----------------------------------

TEST_F(PresetsScreenTest, TheHostsListFollowsEveryChangeMadeOnTheScreens) {
    using Names = std::vector<std::string>;
    auto model = screen();
    // The host's list differs from the visible tab: it includes the default preset even though its
    // user agent is empty. Hidden names are left out of both.
    const Names visible{"Default (Don't Change)", "Safari (iOS)", "Safari (macOS)", "Google Chrome 145 (iOS)"};
    EXPECT_EQ(hostPresetNames(), visible);

    model->unhide(0);  // both Twins
    EXPECT_EQ(hostPresetNames(), (Names{"Default (Don't Change)", "Safari (iOS)", "Twin", "Twin", "Safari (macOS)",
                                        "Google Chrome 145 (iOS)"}));
    // Rows count on the tab and not in the host's list. Without the default preset, row 1 of the
    // tab is the first Twin, and hiding it takes both out again.
    model->hide(1);
    EXPECT_EQ(hostPresetNames(), visible);

    PresetEditorModel editor;
    editor.setServices(graph.services.get());
    editor.setName("Kiosk");
    editor.setUserAgent("Kiosk/1");
    editor.save();
    Names withKiosk = visible;
    // Custom presets follow the built-in ones, so a new one is expected at the end.
    withKiosk.push_back("Kiosk");
    EXPECT_EQ(hostPresetNames(), withKiosk);

    PresetEditorModel rename;
    rename.setServices(graph.services.get());
    rename.setMode(EditorMode::edit);
    // Mode and preset have to be set before load(), which fills the fields from them. The rename
    // then changes the name alone and saves the rest as loaded.
    rename.setEditingPreset(library.customPresets().front());
    rename.load();
    rename.setName("Kiosk 2");
    rename.save();
    // The expected name is replaced where it stands: an edit keeps the preset's place and does not
    // add a second one.
    withKiosk.back() = "Kiosk 2";
    EXPECT_EQ(hostPresetNames(), withKiosk);

    model->deleteCustomAt(0);
    EXPECT_EQ(hostPresetNames(), visible);
    model->undoDelete();
    EXPECT_EQ(hostPresetNames(), withKiosk);
}

// --- The editor -------------------------------------------------------------

TEST_F(PresetsScreenTest, TheEditorsButtonsFollowModeAndName) {
    PresetEditorModel editor;
    editor.setServices(graph.services.get());
    EXPECT_EQ(editor.titleKey(), QStringLiteral("ViewTitle.Presets.New"));
    EXPECT_EQ(editor.confirmKey(), QStringLiteral("Shared.Add"));
    // The button asks for a name that is not empty and nothing more. The stricter rules, such as
    // refusing a name of spaces, are applied by the library on saving, so an enabled button does
    // not promise that the save will succeed.
    EXPECT_FALSE(editor.canConfirm());
    editor.setName(" ");
    EXPECT_TRUE(editor.canConfirm()) << "a space is a name";
    editor.setMode(EditorMode::edit);
    EXPECT_EQ(editor.titleKey(), QStringLiteral("ViewTitle.Presets.Edit"));
    EXPECT_EQ(editor.confirmKey(), QStringLiteral("Shared.Save"));

    // The picker's fourteen tiles: thirteen images of the app, then the
    // plain globe (a symbol, as the built-in presets without a brand use
    // it); each with a name to show under it.
    const auto choices = editor.iconChoices();
    ASSERT_EQ(choices.size(), 14);
    EXPECT_EQ(choices.front().toMap()["name"].toString(), QStringLiteral("Safari"));
    EXPECT_EQ(choices[12].toMap()["name"].toString(), QStringLiteral("Xbox"));
    EXPECT_EQ(choices.back().toMap()["name"].toString(), QStringLiteral("globe"));
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const auto choice = choices[i].toMap();
        // Index 13 is the globe, the one tile without an image address. A misspelt image name
        // among the first thirteen would show up here as an empty address.
        EXPECT_EQ(choice["imageUrl"].toUrl().isEmpty(), i == 13) << choice["name"].toString().toStdString();
        // A shown name that still starts with the key's prefix means the string table has no entry
        // for that tile, so a new icon needs its text added there.
        const QString shown = choice["displayName"].toString();
        EXPECT_FALSE(shown.isEmpty() || shown.startsWith(QLatin1String("Presets.Icon.")))
            << "a name from the string table for " << choice["name"].toString().toStdString();
    }
    EXPECT_EQ(choices[2].toMap()["displayName"].toString(), QStringLiteral("Edge"));
    EXPECT_EQ(choices[11].toMap()["displayName"].toString(), QStringLiteral("PlayStation 5"));
    // A symbol name is no image: the icon row shows the symbol instead.
    editor.setImageName("globe");
    EXPECT_TRUE(editor.imageUrl().isEmpty());
    editor.chooseIcon("Claude");
    EXPECT_FALSE(editor.imageUrl().isEmpty());

    // A user agent is one line.
    editor.setUserAgent("Agent/1\nMore");
    // The line break is dropped and not turned into a space, so the two parts run together.
    EXPECT_EQ(editor.userAgent(), "Agent/1More");
}

TEST_F(PresetsScreenTest, ANewPresetTakesTheFieldsAsTyped) {
    struct Case {
        const char* name;
        const char* userAgent;
        std::optional<Viewport> viewport;
        const char* source;
        std::optional<std::string> storedSource;
    };
    // The source is where typed and stored differ: an empty field is stored as no source at all,
    // while three spaces are kept as three spaces. The placeholder in the second user agent is
    // stored unfilled, since it is filled in on sending.
    const Case cases[] = {
        {"Only a name and user agent", "Agent/1", std::nullopt, "", std::nullopt},
        {"Spaces", "Agent/%OS_MAJOR%", Viewport::tablet, "   ", "   "},
        {"Address", "Agent/2", Viewport::mobile, "https://example.com/a", "https://example.com/a"},
    };
    for (const auto& c : cases) {
        PresetEditorModel editor;
        editor.setServices(graph.services.get());
        // The signal is how the editor asks for its sheet to be closed, so one emission stands for
        // one successful save.
        QSignalSpy dismissed(&editor, &PresetEditorModel::dismissRequested);
        editor.load();  // nothing to load in new mode
        EXPECT_FALSE(editor.isEdited()) << "a new preset's defaults";
        editor.setName(c.name);
        EXPECT_TRUE(editor.isEdited());
        editor.setUserAgent(c.userAgent);
        editor.setViewport(c.viewport);
        editor.setSource(c.source);
        editor.save();
        EXPECT_EQ(dismissed.count(), 1) << c.name;
        // A new preset goes to the end of the custom ones, so back() is the one just saved,
        // although the presets of earlier rounds are still there.
        const Preset stored = library.customPresets().back();
        EXPECT_EQ(stored.name, c.name);
        EXPECT_EQ(stored.userAgent, c.userAgent) << "stored as typed";
        EXPECT_EQ(stored.imageName, "Safari");
        EXPECT_EQ(stored.viewport, c.viewport) << c.name;
        EXPECT_EQ(stored.source, c.storedSource) << c.name;
        EXPECT_FALSE(stored.sources) << c.name;
        EXPECT_FALSE(stored.isBuiltIn);
    }
}

TEST_F(PresetsScreenTest, EditingLoadsThePresetAndKeepsItsReferences) {
    struct Case {
        const char* label;
        std::optional<std::string> source;
        std::optional<std::vector<std::string>> sources;
        int rows;  // reference rows shown instead of the field
        const char* field;
        const char* typed;  // typed into the field when it is shown
        std::optional<std::string> savedSource;
    };
    // The field is offered when there are no reference rows. In the second case it holds the first
    // address, b.example, but is not shown, and saving must not turn that text into a source: the
    // saved source stays empty. In the third case the list holds one empty text, which makes no
    // row, so the field is shown and what is typed becomes the source while the list stays as it
    // was.
    const Case cases[] = {
        {"only a source", "https://a.example/", std::nullopt, 1, "https://a.example/", nullptr, "https://a.example/"},
        {"only sources", std::nullopt, std::vector<std::string>{"https://b.example/", "https://c.example/"}, 2,
         "https://b.example/", nullptr, std::nullopt},
        {"no references", std::nullopt, std::vector<std::string>{""}, 0, "", "https://typed.example/",
         "https://typed.example/"},
        {"none, left empty", std::nullopt, std::nullopt, 0, "", "", std::nullopt},
    };
    // The presets of earlier rounds stay in the library. The labels serve as names and differ from
    // each other, so no addition meets a name already taken.
    for (const auto& c : cases) {
        Preset preset = custom(c.label);
        preset.source = c.source;
        preset.sources = c.sources;
        preset.viewport = Viewport::desktop;
        preset.imageName = "globe";
        ASSERT_TRUE(library.addPreset(preset).ok());

        PresetEditorModel editor;
        editor.setServices(graph.services.get());
        editor.setMode(EditorMode::edit);
        // Hands the preset over wrapped in a QVariant, where other tests pass a Preset to
        // setEditingPreset; load() has to work from this form too.
        editor.setEditingPresetValue(presetVariant(preset));
        editor.load();
        EXPECT_EQ(editor.name().toStdString(), c.label);
        EXPECT_EQ(editor.imageName(), QStringLiteral("globe"));
        EXPECT_EQ(editor.userAgent(), "Custom/1.0");
        EXPECT_EQ(editor.viewport(), Viewport::desktop);
        EXPECT_EQ(editor.source().toStdString(), c.field) << c.label;
        EXPECT_EQ(editor.references().size(), c.rows) << c.label;
        EXPECT_EQ(editor.showsSourceField(), c.rows == 0) << c.label;
        EXPECT_FALSE(editor.isEdited()) << c.label << ": as loaded";
        // Null means the field is left alone because it is not shown. An empty text is typed, and
        // it is saved as no source.
        if (c.typed) editor.setSource(c.typed);
        editor.setUserAgent("Edited/1.0");
        EXPECT_TRUE(editor.isEdited()) << c.label;
        editor.save();

        const Preset saved = library.customPresets().back();
        // The same id shows that the save replaced the preset and did not add another one beside
        // it.
        EXPECT_EQ(saved.id, preset.id) << c.label;
        EXPECT_EQ(saved.userAgent, "Edited/1.0");
        EXPECT_EQ(saved.source, c.savedSource) << c.label;
        EXPECT_EQ(saved.sources, c.sources) << c.label << ": the reference list stays as it was";
    }
}

TEST_F(PresetsScreenTest, EditingABuiltInPresetSavesAnOverride) {
    PresetEditorModel editor;
    editor.setServices(graph.services.get());
    editor.setMode(EditorMode::edit);
    editor.setEditingPreset(*find(kMacId));
    editor.load();
    editor.setName("Safari (Edited)");
    editor.save();
    // Looked up again by id, because the save changed the library's list. The preset stays a
    // built-in one under its new name.
    EXPECT_TRUE(find(kMacId)->isBuiltIn);
    EXPECT_EQ(find(kMacId)->name, "Safari (Edited)");
    const auto overrides = json::decodePresetMap(shared->string("BuiltInPresetOverrides").value_or(""));
    ASSERT_TRUE(overrides);
    // The override is stored under the preset's id and not its name, so it still finds its preset
    // after this rename.
    EXPECT_TRUE(overrides->contains(kMacId));
    // The reload makes the library build its list again from the data file and the store, so the
    // name checked next cannot be left over from memory.
    ASSERT_TRUE(library.reloadPresets().ok());
    EXPECT_EQ(find(kMacId)->name, "Safari (Edited)") << "lasts past a reload";
}

TEST_F(PresetsScreenTest, ARefusedSaveKeepsTheEditorOpen) {
    PresetEditorModel editor;
    editor.setServices(graph.services.get());
    QSignalSpy dismissed(&editor, &PresetEditorModel::dismissRequested);
    editor.setName("Refused");
    editor.setUserAgent("Refused/1.0");
    // Switched on after the fields are filled and just before saving, so that the save is the step
    // that fails.
    refusing->refusing = true;
    editor.save();
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_EQ(editor.saveError(), QStringLiteral("disk I/O error"));
    EXPECT_EQ(editor.name(), QStringLiteral("Refused"));
    // The library must not hold a preset that the store has refused.
    EXPECT_TRUE(library.customPresets().empty());
}

// What the library's rules refuse shows as the refusal alert, with the
// sheet kept open as typed and nothing stored.
TEST_F(PresetsScreenTest, TheEditorSaysWhatTheLibraryRefusesAndStaysOpen) {
    ASSERT_TRUE(library.addPreset(custom("Mine")).ok());
    struct Case {
        const char* mode;
        const char* id;  // the edited preset, in "edit" mode
        const char* name;
        const char* userAgent;  // nullptr: as loaded
        const char* title;
        const char* message;
    };
    // Names are compared without regard to case or outer spaces, and the message quotes the name
    // already in the library: " twin" is answered with “Twin”, although that preset is hidden. The
    // last case keeps the preset's own name and is refused for the empty user agent instead, so a
    // preset does not clash with itself.
    const Case cases[] = {
        {"new", nullptr, "Safari (iOS)", "A/1", "This Name Is Taken",
         "Another preset is already named “Safari (iOS)”. Give this one a name of its own."},
        {"new", nullptr, " twin", "A/1", "This Name Is Taken",  // a hidden built-in's
         "Another preset is already named “Twin”. Give this one a name of its own."},
        {"new", nullptr, "MINE", "A/1", "This Name Is Taken",
         "Another preset is already named “Mine”. Give this one a name of its own."},
        {"new", nullptr, "No Agent", "", "No User Agent",
         "A preset needs a user agent. Type or paste the one it should send."},
        {"new", nullptr, "  ", "A/1", "No Name", "A preset needs a name."},
        {"edit", kMacId, "Mine", nullptr, "This Name Is Taken",
         "Another preset is already named “Mine”. Give this one a name of its own."},
        {"edit", kSafariId, "Safari (iOS)", "", "No User Agent",
         "A preset needs a user agent. Type or paste the one it should send."},
    };
    // Both stored texts are taken before the first attempt and compared as raw text after each
    // one, so even a rewrite that changes only the form would be noticed.
    const auto stored = shared->string("CustomPresets");
    const auto overrides = shared->string("BuiltInPresetOverrides");
    for (const auto& c : cases) {
        PresetEditorModel editor;
        editor.setServices(graph.services.get());
        QSignalSpy dismissed(&editor, &PresetEditorModel::dismissRequested);
        QSignalSpy refused(&editor, &PresetEditorModel::refusalChanged);
        editor.setModeText(QString::fromUtf8(c.mode));
        if (c.id) editor.setEditingPreset(*find(c.id));
        editor.load();
        editor.setName(QString::fromUtf8(c.name));
        // With null the loaded user agent stays, so the name is all that is wrong in that case.
        if (c.userAgent) editor.setUserAgent(c.userAgent);
        // The refusal has to come from saving. If the button were disabled, as it is for an empty
        // name, the user would never reach the message.
        ASSERT_TRUE(editor.canConfirm()) << c.name;
        editor.save();
        EXPECT_EQ(dismissed.count(), 0) << c.name << ": the sheet stays open";
        EXPECT_EQ(refused.count(), 1) << c.name;
        EXPECT_EQ(editor.refusalTitle().toStdString(), c.title) << c.name;
        EXPECT_EQ(editor.refusal().toStdString(), c.message) << c.name;
        EXPECT_TRUE(editor.saveError().isEmpty()) << c.name << ": no store failure";
        EXPECT_EQ(editor.name().toStdString(), c.name) << c.name << ": as typed";
        EXPECT_EQ(shared->string("CustomPresets"), stored) << c.name;
        EXPECT_EQ(shared->string("BuiltInPresetOverrides"), overrides) << c.name;

        // The alert closes; a name of its own and a user agent save.
        editor.setRefusal({});
        EXPECT_TRUE(editor.refusal().isEmpty());
        EXPECT_TRUE(editor.refusalTitle().isEmpty());
    }

    // The default preset keeps its empty user agent through an edit.
    PresetEditorModel editor;
    editor.setServices(graph.services.get());
    QSignalSpy dismissed(&editor, &PresetEditorModel::dismissRequested);
    editor.setMode(EditorMode::edit);
    editor.setEditingPreset(*find(kDefaultId));
    editor.load();
    editor.setImageName("Chrome");
    editor.save();
    // The same empty user agent was refused for Safari (iOS) above. Here it was empty before the
    // edit, and the save goes through.
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_TRUE(editor.refusal().isEmpty());
    EXPECT_EQ(find(kDefaultId)->imageName, "Chrome");
}

// --- Following other programs ------------------------------------------------

// While the tab is shown it follows what other programs store within about
// a second, as the Settings tab does, and the looking writes nothing.
TEST_F(PresetsScreenTest, TheShownScreenFollowsOtherProgramsWithoutWriting) {
    auto model = screen();
    EXPECT_EQ(model->watchInterval(), 1000);
    // Shortened so that the waits below cover several looks at the store. It is set before the
    // screen is shown.
    model->setWatchInterval(50);
    model->setActive(true);
    // Opens the same file a second time, as another process would. What is written through this
    // store does not pass through the graph's wrapper.
    auto opened = platform::openStoreAt(shared->location());
    ASSERT_TRUE(opened.store) << opened.error;
    // Uses the store that opened holds, so opened has to live at least as long as this object.
    PresetStore other(*opened.store, graph.bundle);
    // Taken after the screen is shown and before the first outside change. Whatever the graph asks
    // to write while it follows would raise the wrapper's count above this number.
    const int asked = refusing->changesAsked;

    ASSERT_TRUE(other.addPreset(custom("Theirs")).ok());
    EXPECT_TRUE(QTest::qWaitFor([&] { return names(*model->customPresets()) == std::vector<std::string>{"Theirs"}; },
                                2000))
        << "a preset added by another program";
    ASSERT_TRUE(other.hidePreset(*find(kMacId)).ok());
    // Three are the two Twins and Safari (macOS).
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->hiddenPresets()->count() == 3; }, 2000))
        << "a preset hidden by another program";
    EXPECT_EQ(names(*model->builtInPresets()), (std::vector<std::string>{"Safari (iOS)", "Google Chrome 145 (iOS)"}));
    // At 50 ms between looks this gives the screen about six more, so a write made by the looking
    // itself would have time to happen.
    QTest::qWait(300);
    EXPECT_EQ(refusing->changesAsked, asked) << "following writes nothing";

    // Hidden, the screen stops looking; shown again, it reads at once.
    model->setActive(false);
    ASSERT_TRUE(other.unhidePreset(find(kMacId)->name).ok());
    // About four intervals pass with the change already stored, and the hidden list must still
    // show three.
    QTest::qWait(200);
    EXPECT_EQ(model->hiddenPresets()->count(), 3);
    model->setActive(true);
    // Checked without a wait: the call itself reads the store and does not leave that to the next
    // look.
    EXPECT_EQ(model->hiddenPresets()->count(), 2);
}

// --- The detail screen ------------------------------------------------------

TEST_F(PresetsScreenTest, TheDetailShowsItsCopyAndRefreshesWhenTheEditorCloses) {
    PresetDetailModel detail;
    detail.setServices(graph.services.get());
    detail.setPreset(*find(kSafariId));
    EXPECT_EQ(detail.displayName(), QStringLiteral("Safari (iOS)"));
    EXPECT_EQ(detail.viewportCaption(), QStringLiteral("Mobile"));
    // As the browser receives it; the text as stored one click away.
    QSignalSpy shown(&detail, &PresetDetailModel::userAgentShownChanged);
    // The 18.5 of the fixture is split into the two placeholders, 18 for the major and 5 for the
    // minor version.
    EXPECT_EQ(detail.userAgentText(), QStringLiteral("Safari/iOS 18_5")) << "placeholders filled in";
    EXPECT_TRUE(detail.hasPlaceholders());
    EXPECT_EQ(detail.userAgentAsWritten(), QStringLiteral("Safari/iOS %OS_MAJOR%_%OS_MINOR%"));
    detail.setShowsUserAgentAsWritten(true);
    EXPECT_EQ(detail.userAgentText(), QStringLiteral("Safari/iOS %OS_MAJOR%_%OS_MINOR%")) << "as stored";
    EXPECT_EQ(shown.count(), 1);
    detail.setShowsUserAgentAsWritten(false);
    EXPECT_EQ(detail.userAgentText(), QStringLiteral("Safari/iOS 18_5"));
    ASSERT_EQ(detail.references().size(), 2) << "the source, then the address; the empty text is no reference";
    EXPECT_EQ(detail.references()[0].toMap()["text"].toString(), QStringLiteral("1. developer.example"));
    EXPECT_EQ(detail.references()[1].toMap()["text"].toString(), QStringLiteral("2. notes.example"));

    // Cancelled: as it was.
    detail.setShowingEditor(true);
    // Closing the editor makes the detail fetch its preset from the library again. Nothing was
    // saved, so it finds the same one.
    detail.setShowingEditor(false);
    EXPECT_EQ(detail.displayName(), QStringLiteral("Safari (iOS)"));

    // Saved in the editor: shown as the sheet closes, not before.
    detail.setShowingEditor(true);
    PresetEditorModel editor;
    editor.setServices(graph.services.get());
    editor.setMode(EditorMode::edit);
    // The editor works on what the detail hands over and saves to the library, not back to the
    // detail. The two meet again through the preset's id.
    editor.setEditingPresetValue(detail.presetValue());
    editor.load();
    editor.setName("Safari (Phone)");
    editor.setUserAgent("Phone/1.0");
    editor.setViewport(std::nullopt);
    editor.save();
    // The library has already changed, but the detail shows its own copy until showingEditor turns
    // false.
    EXPECT_EQ(detail.displayName(), QStringLiteral("Safari (iOS)"));
    detail.setShowingEditor(false);
    EXPECT_EQ(detail.displayName(), QStringLiteral("Safari (Phone)"));
    EXPECT_EQ(detail.userAgentText(), QStringLiteral("Phone/1.0"));
    EXPECT_FALSE(detail.hasPlaceholders()) << "nothing to fill in: no choice to offer";
    EXPECT_TRUE(detail.viewportCaption().isEmpty());
    EXPECT_EQ(detail.references().size(), 2) << "kept by the edit";

    // A preset gone meanwhile leaves the copy as it was.
    Preset mine = custom("Mine");
    ASSERT_TRUE(library.addPreset(mine).ok());
    detail.setPreset(mine);
    // With the preset removed, the refresh on closing finds nothing under its id. The detail then
    // has to keep its copy and not go blank.
    ASSERT_TRUE(library.removeCustomPresets({mine.id}).ok());
    detail.setShowingEditor(true);
    detail.setShowingEditor(false);
    EXPECT_EQ(detail.displayName(), QStringLiteral("Mine"));
}

// Uses no fixture, because the rows are made from the texts and a bundle alone. The bundle's
// folder does not exist, so the rows must not depend on any resource.
TEST(ReferenceRows, ShowTheHostOrTheTextAndOpenOnlyWebAddresses) {
    const platform::Bundle bundle("test", std::filesystem::path("/nonexistent"));
    struct Case {
        const char* reference;
        const char* shown;
        bool opens;
    };
    // Two separate rules are at work. A reference with a host is shown by that host, otherwise by
    // its whole text; it opens when it is an http or https address with a host. The ftp case tells
    // them apart: it shows files.example but does not open. The file address has an empty host, so
    // its text is shown in full.
    const Case cases[] = {
        {"https://developer.example/docs/ua?x=1", "developer.example", true},
        {"http://plain.example", "plain.example", true},
        {"example", "example", false},                    // a bare word: a URL without a host
        {"   ", "   ", false},                            // spaces: no URL at all
        {"ftp://files.example/ua.txt", "files.example", false},
        {"file:///etc/passwd", "file:///etc/passwd", false},
        {"mailto:someone@example.com", "mailto:someone@example.com", false},
        {"not a url", "not a url", false},
    };
    for (const auto& c : cases) {
        const auto rows = referenceRows({c.reference}, bundle);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].shownAddress.toStdString(), c.shown) << c.reference;
        EXPECT_EQ(rows[0].text.toStdString(), std::string("1. ") + c.shown) << c.reference;
        EXPECT_EQ(rows[0].opensInApp, c.opens) << c.reference;
    }
    // Rows go by position: two equal references are two rows.
    const auto twice = referenceRows({"https://same.example/", "https://same.example/"}, bundle);
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0].text, QStringLiteral("1. same.example"));
    EXPECT_EQ(twice[1].text, QStringLiteral("2. same.example"));
}

TEST_F(PresetsScreenTest, ATappedReferenceOpensTheWholeAddress) {
    Preset preset = custom("Refs");
    preset.sources = std::vector<std::string>{"https://deep.example/path/page?q=1", "example"};
    ASSERT_TRUE(library.addPreset(preset).ok());
    PresetDetailModel detail;
    detail.setServices(graph.services.get());
    detail.setPreset(preset);
    // Rows count from 0, so this is the bare word. It comes first because safariURL is still empty
    // at this point; after a row that opens, the check would prove nothing.
    detail.openReference(1);
    EXPECT_TRUE(detail.safariURL().isEmpty()) << "a bare word does nothing";
    detail.openReference(0);
    // The row shows the host, but what opens is the reference as stored, with its path and query.
    EXPECT_EQ(detail.safariURL(), QStringLiteral("https://deep.example/path/page?q=1"));

    PresetEditorModel editor;
    editor.setServices(graph.services.get());
    editor.setMode(EditorMode::edit);
    editor.setEditingPreset(preset);
    // Called without load(): the references come from the preset being edited and not from the
    // loaded fields.
    editor.openReference(0);
    EXPECT_EQ(editor.safariURL(), QStringLiteral("https://deep.example/path/page?q=1"));
    EXPECT_TRUE(graph.recordingWebBrowser()->opened().empty()) << "the in-app browser, not the web browser";
}

// Where the in-app browser cannot run (as root, or without its engine), a
// reference opens in the web browser at once: no sheet that only says so.
TEST_F(PresetsScreenTest, WithoutTheInAppBrowserAReferenceOpensInTheWebBrowser) {
    Preset preset = custom("Refs");
    preset.sources = std::vector<std::string>{"https://deep.example/path/page?q=1", "example", "file:///etc/hostname"};
    ASSERT_TRUE(library.addPreset(preset).ok());
    // Set before either model opens anything, since it decides which of the two ways a reference
    // takes.
    graph.services->setInAppBrowserAvailable(false);
    // The recorder notes addresses in place of starting a browser. Both models go through the same
    // services, so their addresses end up in this one list.
    auto& opened = *graph.recordingWebBrowser();

    PresetDetailModel detail;
    detail.setServices(graph.services.get());
    detail.setPreset(preset);
    detail.openReference(1);
    detail.openReference(2);
    EXPECT_TRUE(opened.opened().empty()) << "a bare word and a local file open nothing";
    detail.openReference(0);
    EXPECT_TRUE(detail.safariURL().isEmpty()) << "no sheet";
    EXPECT_EQ(opened.opened(), (std::vector<std::string>{"https://deep.example/path/page?q=1"}));

    PresetEditorModel editor;
    editor.setServices(graph.services.get());
    editor.setMode(EditorMode::edit);
    editor.setEditingPreset(preset);
    editor.openReference(0);
    EXPECT_TRUE(editor.safariURL().isEmpty());
    // One address from the detail and one from the editor, as the recorder was not cleared in
    // between.
    EXPECT_EQ(opened.opened().size(), 2u);

    // The services hand on web addresses only, whoever asks.
    opened.clear();
    for (const char* address : {"file:///etc/hostname", "javascript:alert(1)", "example", "http://", ""})
        EXPECT_FALSE(graph.services->openInWebBrowser(QString::fromLatin1(address))) << address;
    // A space has to be percent-encoded in a URL, and the address is refused and not repaired.
    EXPECT_FALSE(graph.services->openInWebBrowser(QStringLiteral("http://example.org/a b")))
        << "not an address (strictly)";
    EXPECT_TRUE(graph.services->openInWebBrowser(QStringLiteral("HTTPS://Example.org/x")));
    // Scheme and host are handed on in lower case, the path as given. The single entry also shows
    // that none of the refused addresses above was recorded.
    EXPECT_EQ(opened.opened(), (std::vector<std::string>{"https://example.org/x"}));
}

} // namespace
} // namespace vesmara
