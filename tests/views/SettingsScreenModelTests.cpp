// The Settings tab's Qt screen models: the global settings
// (GlobalSettingsModel), the per-site list (SiteListModel, with its shown
// rows and its sheets' drafts) and the site-setting editor, over the
// settings service (whose own rules are tested in SettingsServiceTests.cpp),
// and the rules of the editing sections that live in these models. How
// SettingsView.qml puts them together is tested on the real screen
// (tests/app/qml/tst_SettingsView.qml). The models get their services from
// an app graph made over temporary stores, as the app's main makes its own.

#include "LoopbackServer.h"
#include "Platform/Bundle.h"
#include "Views/App/AppServices.h"
#include "Platform/Qt/FaviconLoader.h"
#include "Platform/Qt/Pasteboard.h"
#include "Presets/PresetStore.h"
#include "Views/Settings/PresetsSectionModel.h"
#include "Views/Settings/GlobalSettingsModel.h"
#include "Views/Settings/SiteListModel.h"
#include "Views/Settings/StoreWatch.h"
#include "Views/Settings/SiteFavicon.h"
#include "Views/Settings/SiteSettingEditorModel.h"
#include "Views/Settings/UserAgentEditorModel.h"
#include "Views/Settings/ViewportPickerModel.h"
#include "support/QtTestApplication.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace vesmara {
namespace {

// Drives the settings models over two temporary stores and checks both what a model shows and the
// exact text left in the shared store. A test plays the screen by filling a sheet's draft fields,
// saving through an editor and closing the sheet through the list model. It plays another process
// by writing to the store directly or through a second service, and the models then see the change
// after a refresh. GoogleTest makes a new fixture for each test, so stored entries, drafts and
// pending undos do not carry over.
class SettingsScreenTest : public ::testing::Test {
protected:
    // Preset placeholders are filled from this version: 18.5 gives major 18, minor 5 and patch 0,
    // which the expected texts below rely on. GoogleTest calls SetUp after the members are
    // constructed, so the graph and the models are made before the variable is set.
    void SetUp() override { ::setenv("VESMARA_OS_VERSION", "18.5", 1); }
    // The environment belongs to the whole process, so the variable is removed again to keep it
    // from reaching tests that run later.
    void TearDown() override { ::unsetenv("VESMARA_OS_VERSION"); }

    // Declared first because members are destroyed in reverse order: the directory has to outlive
    // the graph, whose stores are opened inside it.
    test::TemporaryDirectory dir;
    AppGraph graph{test::openTemporaryStore(dir.path()), test::openTemporaryStore(dir.path(), "standard.sqlite3"),
                   platform::Bundle::forExecutable(), std::make_unique<platform::CurlHttpClient>(),
                   updates::Endpoints{}};
    // Borrowed from the graph, which owns the store. Writing through this pointer goes past the
    // models, which is how the tests imitate another process.
    platform::KeyValueStore* store = graph.sharedDefaults.get();
    // Both models share the graph's one settings service and are made before a test writes
    // anything. What a test stores directly therefore shows after refresh(), not by itself.
    SiteListModel model{*graph.settings};
    GlobalSettingsModel global{*graph.settings};

    // Called just before the action under test, so that a raised flag afterwards can come from
    // that action and not from the writes that prepared it.
    void lowerFlag() { EXPECT_TRUE(store->setBool(false, "ShouldExtensionUpdate").ok()); }
    bool flagRaised() const { return store->boolean("ShouldExtensionUpdate"); }

    // Reads the list in its stored order, whatever search or sort order is set. Use
    // domainsOf(*model.shownSites()) for the rows as the screen arranges them.
    std::vector<std::string> shownDomains() {
        std::vector<std::string> result;
        for (const auto& setting : model.siteSettings()->settings()) result.push_back(setting.domain);
        return result;
    }

    // Stores a list of entries with the given domains (user agent "UA").
    void storeDomains(const std::vector<std::string>& domains, const std::string& userAgent = "UA") {
        // Builds the JSON by hand and replaces the whole stored list. An empty list of domains
        // gives [], which is how a test removes everything at once.
        std::string json = "[";
        for (const auto& domain : domains) {
            // A length above 1 means an entry already follows the opening bracket. For a and b,
            // the text is 1 long before a, so no comma is written, and longer before b, so one is.
            if (json.size() > 1) json += ",";
            // Nothing is escaped here, so the domains and user agents passed in must not contain a
            // quote or a backslash.
            json += R"({"domain":")" + domain + R"(","userAgent":")" + userAgent + R"("})";
        }
        EXPECT_TRUE(store->setString(json + "]", "SiteSettings").ok());
    }

    // An editor over the list's new-entry draft.
    void configureNewEditor(SiteSettingEditorModel& editor) {
        editor.setMode(EditorMode::new_);
        // The editor works on the list model's own draft, not on a separate one. Tests can
        // therefore type through model.newSiteSetting() and see the editor react.
        editor.setFields(model.newSiteSetting());
    }
};

// The line under the domain field says what the typed text matches, as the
// extension will apply it; the domain itself is stored as typed.
TEST_F(SettingsScreenTest, TheEditorSaysWhatTheTypedDomainMatches) {
    SiteSettingEditorModel editor;
    configureNewEditor(editor);
    // Attached after the editor has its fields, so that setting it up is not counted.
    QSignalSpy changed(&editor, &SiteSettingEditorModel::domainMatchChanged);
    struct Case {
        const char* typed;
        const char* key;
        const char* host;
    } cases[] = {
        {"", "", ""},
        {"https://Shop.Example.com/path", "SiteSettings.Matches.Name", "shop.example.com"},
        {"B\xC3\x9C" "CHER.de", "SiteSettings.Matches.Name", "b\xC3\xBC" "cher.de"},
        {"127.0.0.1:8080", "SiteSettings.Matches.Address", "127.0.0.1"},
        {"https://", "SiteSettings.Matches.None", ""},
        {"   ", "SiteSettings.Matches.None", ""},
    };
    for (const auto& c : cases) {
        model.newSiteSetting()->setDomainText(QString::fromUtf8(c.typed));
        EXPECT_EQ(editor.domainMatchKey(), QString::fromUtf8(c.key)) << c.typed;
        EXPECT_EQ(editor.domainMatchHost(), QString::fromUtf8(c.host)) << c.typed;
    }
    // The first case types nothing into an empty draft, and the other five change the text. The
    // last two give the same key and host, so counting changed answers alone would reach 4: the
    // signal has to come for changed text as well.
    EXPECT_GE(changed.count(), 5);

    model.setShowingNewSiteSettingView(true);
    model.newSiteSetting()->setDomainText(QStringLiteral("https://Shop.Example.com/path"));
    model.newSiteSetting()->setUserAgentText(QStringLiteral("UA/1"));
    editor.save();
    // The comparison is byte for byte. The stored JSON writes a slash as \/, and the raw string
    // keeps that backslash. The capitals and the path survive, although the line under the field
    // named shop.example.com.
    EXPECT_EQ(store->string("SiteSettings"), R"([{"domain":"https:\/\/Shop.Example.com\/path","userAgent":"UA\/1"}])")
        << "stored as typed";
}

// Makes a preset in memory only. It enters a library through addPreset, or a menu through
// setPresets. The image name is the same for all of them because no test here looks at it.
Preset preset(std::string name, std::string userAgent, std::optional<Viewport> viewport = std::nullopt) {
    Preset result;
    result.name = std::move(name);
    result.imageName = "globe";
    result.userAgent = std::move(userAgent);
    result.viewport = viewport;
    return result;
}

// Unpacks the marks into plain booleans in menu order, so that one comparison covers every item,
// including those that must not be marked.
std::vector<bool> marks(const PresetsSectionModel& section) {
    std::vector<bool> result;
    for (const auto& mark : section.marks()) result.push_back(mark.toBool());
    return result;
}

// --- The per-site list and the store -------------------------------------

TEST_F(SettingsScreenTest, RowsKeepTheirIdentityWhileTheirDomainStays) {
    struct Case {
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {{"a", "b", "c"}, {"a", "c"}},       // one removed
        {{"a", "b", "c"}, {"c", "a", "b"}},  // moved by another writer
        {{"a", "b"}, {"a", "x", "b"}},       // one inserted in between
        {{"a", "a", "b"}, {"a", "b"}},       // the same domain twice, then once
        {{"a", "b"}, {}},                    // all gone
    };
    for (const auto& c : cases) {
        storeDomains(c.before);
        model.refresh();
        ASSERT_EQ(shownDomains(), c.before);
        std::vector<QPersistentModelIndex> rows;
        // A persistent index follows its row when rows are inserted, removed or moved, and becomes
        // invalid when that row is removed. That makes it a witness of whether the model kept a
        // row or made a new one.
        for (int row = 0; row < model.siteSettings()->count(); ++row)
            rows.emplace_back(model.siteSettings()->index(row));
        // Attached after the first refresh, so it counts only what the change from before to after
        // causes. A reset would invalidate the indexes, and a view would lose its place with them.
        QSignalSpy resets(model.siteSettings(), &QAbstractItemModel::modelReset);

        storeDomains(c.after);
        model.refresh();
        EXPECT_EQ(shownDomains(), c.after);
        EXPECT_EQ(resets.count(), 0) << "rows are merged, never reset";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // With the same domain listed twice, the earlier rows are the ones that stay. For a,
            // a, b becoming a, b, the first a has 0 equals before it and 1 > 0 keeps it. The
            // second has 1 before it and 1 > 1 fails, so its index must be invalid.
            const bool stays = std::count(c.after.begin(), c.after.end(), c.before[i]) >
                               std::count(c.before.begin(), c.before.begin() + static_cast<long>(i), c.before[i]);
            EXPECT_EQ(rows[i].isValid(), stays) << c.before[i];
            if (stays) {
                // A valid index is not enough after a move. When a, b, c becomes c, a, b, the
                // index taken at row 0 must still read a, although its row is now 1.
                EXPECT_EQ(rows[i].data(SiteSettingListModel::DomainRole).toString().toStdString(), c.before[i]);
            }
        }
    }
}

TEST_F(SettingsScreenTest, AChangedUserAgentUpdatesItsRowInPlace) {
    storeDomains({"a", "b"}, "old");
    model.refresh();
    QPersistentModelIndex b(model.siteSettings()->index(1));
    QSignalSpy changed(model.siteSettings(), &QAbstractItemModel::dataChanged);
    storeDomains({"a", "b"}, "new");
    model.refresh();
    // Both entries changed, and each row is announced on its own, not as one range over the two.
    EXPECT_EQ(changed.count(), 2);
    // The index was taken before the change, so its being valid and still at row 1 shows that the
    // row was updated and not replaced.
    EXPECT_EQ(b.row(), 1);
    EXPECT_EQ(b.data(SiteSettingListModel::UserAgentRole).toString(), "new");
}

TEST_F(SettingsScreenTest, OutsideWritesAreAnnouncedOnTheNextReadOnly) {
    StoreWatch watch;
    // StoreWatch only asks for a read, and the connected code decides what is read. Without this
    // connection, neither setActive nor look would change the models.
    QObject::connect(&watch, &StoreWatch::readRequested, [this] {
        global.refresh();
        model.refresh();
    });
    QSignalSpy userAgent(&global, &GlobalSettingsModel::globalUserAgentChanged);
    QSignalSpy viewport(&global, &GlobalSettingsModel::globalViewportChanged);
    QSignalSpy count(model.siteSettings(), &SiteSettingListModel::countChanged);

    // What the extension's host does for "saveSettings".
    EXPECT_TRUE(store->setString("Written/1.0", "UserAgent").ok());
    EXPECT_TRUE(store->setString("Tablet", "GlobalViewport").ok());
    storeDomains({"from.extension"});
    EXPECT_EQ(global.globalUserAgent(), "");

    watch.setActive(true);  // the screen is shown: read at once
    EXPECT_EQ(global.globalUserAgent(), "Written/1.0");
    // The store holds the name as Tablet, while the model's text form is tablet. Writers of the
    // store key and users of the model must not mix up the two spellings.
    EXPECT_EQ(global.globalViewportText(), "tablet");
    EXPECT_EQ(shownDomains(), std::vector<std::string>{"from.extension"});
    EXPECT_EQ(userAgent.count(), 1);
    EXPECT_EQ(viewport.count(), 1);
    EXPECT_EQ(count.count(), 1);

    // Reading again must compare with the values held: a refresh that announced equal values would
    // show here as a count of 2.
    watch.look();  // nothing changed since
    EXPECT_EQ(userAgent.count(), 1);
    EXPECT_EQ(viewport.count(), 1);
    EXPECT_EQ(count.count(), 1);

    // A refresh must take values in without going through the setters that store them, because
    // those raise the flag even when the value comes from outside.
    lowerFlag();
    watch.look();
    EXPECT_FALSE(flagRaised()) << "reading what another process wrote raises nothing";
}

// --- Searching and ordering the list ---------------------------------------

std::vector<std::string> domainsOf(const SiteSettingSortModel& shown) {
    // Reads through the sorting model, so search and order both apply. Row numbers here are shown
    // rows and need not match those of siteSettings().
    std::vector<std::string> result;
    for (int row = 0; row < shown.count(); ++row) result.push_back(shown.at(row)->domain);
    return result;
}

// The search matches the domain or the user agent in any letter case; the
// order is the stored one or by domain, one domain's entries in their
// stored order.
TEST_F(SettingsScreenTest, TheShownRowsAreTheSearchedOnesInTheChosenOrder) {
    ASSERT_TRUE(store
                    ->setString(R"([{"domain":"news.example.org","userAgent":"Firefox/147"},
                                    {"domain":"BÜCHER.de","userAgent":"Safari/18"},
                                    {"domain":"Apps.example.com","userAgent":"Chrome/148"},
                                    {"domain":"zoo.example","userAgent":"Mobile Safari"},
                                    {"domain":"apps.example.com","userAgent":"Edge/140"}])",
                                "SiteSettings")
                    .ok());
    model.refresh();
    struct Case {
        const char* search;
        SiteOrder order;
        std::vector<std::string> shown;
    };
    // Apps.example.com is stored third and apps.example.com fifth. Sorted by domain they compare
    // equal, so the third stays ahead of the fifth. The search safari finds Safari/18 and Mobile
    // Safari, neither of which has the word in its domain.
    const Case cases[] = {
        {"", SiteOrder::added,
         {"news.example.org", "B\u00dcCHER.de", "Apps.example.com", "zoo.example", "apps.example.com"}},
        {"", SiteOrder::domain,
         {"Apps.example.com", "apps.example.com", "B\u00dcCHER.de", "news.example.org", "zoo.example"}},
        {"EXAMPLE", SiteOrder::added, {"news.example.org", "Apps.example.com", "zoo.example", "apps.example.com"}},
        {"safari", SiteOrder::domain, {"B\u00dcCHER.de", "zoo.example"}},  // by user agent
        {"b\u00fccher", SiteOrder::added, {"B\u00dcCHER.de"}},              // letter case beyond ASCII
        {"apps.", SiteOrder::domain, {"Apps.example.com", "apps.example.com"}},
        {"nothing like it", SiteOrder::domain, {}},
    };
    // Each case sets both the search and the order, so nothing is left over from the case before.
    // The count checked last shows that filtering hides rows and does not remove them from the
    // stored list.
    for (const auto& c : cases) {
        model.setSearchText(QString::fromUtf8(c.search));
        model.setSiteOrder(c.order);
        EXPECT_EQ(domainsOf(*model.shownSites()), c.shown) << c.search;
        EXPECT_EQ(model.siteSettings()->count(), 5) << "the stored rows stay as they are";
    }
}

// While sorted and searched, the shown rows follow the store, and a row's
// edit and its deletion reach the entry it shows.
TEST_F(SettingsScreenTest, SortedAndSearchedRowsFollowTheStoreAndActOnTheirOwnEntry) {
    storeDomains({"c.example", "a.example", "b.other"});
    model.refresh();
    model.setSiteOrder(SiteOrder::domain);
    model.setSearchText(QStringLiteral("example"));
    ASSERT_EQ(domainsOf(*model.shownSites()), (std::vector<std::string>{"a.example", "c.example"}));

    storeDomains({"c.example", "a.example", "b.other", "b.example"});
    model.refresh();
    EXPECT_EQ(domainsOf(*model.shownSites()), (std::vector<std::string>{"a.example", "b.example", "c.example"}))
        << "a new entry lands in its sorted place";

    // Shown row 2 of a, b, c is c.example, which is stored at index 0. Taking the number as a
    // stored index would open b.other instead, an entry that the search hides.
    model.editSiteSetting(2);
    EXPECT_EQ(model.editingSiteSetting()->domainText(), "c.example") << "the row as shown, not as stored";
    model.editingSiteSetting()->setUserAgentText("edited");
    SiteSettingEditorModel editor;
    editor.setMode(EditorMode::edit);
    editor.setFields(model.editingSiteSetting());
    editor.save();
    model.setShowingEditSiteSettingView(false);
    // Index 0 is the stored place of c.example, so the edit went to the entry opened from shown
    // row 2 and left it where it was.
    EXPECT_EQ(model.siteSettings()->get(0).value("userAgent").toString(), "edited");

    // Deletion goes by domain and not by row, so the shown order plays no part in it. Shown row 0
    // is a.example, stored at index 1, and undo has to put it back at that index.
    model.deleteSiteSetting(QString::fromStdString(model.shownSites()->at(0)->domain));
    EXPECT_EQ(shownDomains(), (std::vector<std::string>{"c.example", "b.other", "b.example"}));
    model.undoDelete();
    EXPECT_EQ(domainsOf(*model.shownSites()), (std::vector<std::string>{"a.example", "b.example", "c.example"}));
    EXPECT_EQ(shownDomains(), (std::vector<std::string>{"c.example", "a.example", "b.other", "b.example"}))
        << "back in its stored place";

    model.setSearchText({});
    model.setSiteOrder(SiteOrder::added);
    EXPECT_EQ(domainsOf(*model.shownSites()), shownDomains()) << "unsorted again: the stored order";
}

// The order chosen is the app's own view state: a screen made later (the
// next run) starts with it; the shared store is not written.
TEST_F(SettingsScreenTest, TheChosenOrderIsRememberedInTheAppsOwnStore) {
    {
        SiteListModel screen;
        screen.setServices(graph.services.get());
        EXPECT_EQ(screen.siteOrderText(), "added");
        screen.setSiteOrderText(QStringLiteral("domain"));
    }
    // The first screen is destroyed by now, so the order can reach this one only through the
    // store. It arrives with setServices, before anything is chosen on this screen.
    SiteListModel next;
    next.setServices(graph.services.get());
    EXPECT_EQ(next.siteOrderText(), "domain");
    EXPECT_EQ(next.shownSites()->order(), SiteOrder::domain);
    EXPECT_FALSE(store->string("SettingsView.SiteOrder").has_value());
    EXPECT_EQ(graph.standardDefaults->string("SettingsView.SiteOrder"), "domain");
}

// --- The sheets ------------------------------------------------------------

TEST_F(SettingsScreenTest, ConfirmedNewEntryIsStoredAndItsFieldsClearWhenTheSheetCloses) {
    SiteSettingEditorModel editor;
    configureNewEditor(editor);
    QSignalSpy dismissed(&editor, &SiteSettingEditorModel::dismissRequested);
    // Counts announcements of the draft's domain. Typing gives one and clearing the draft another,
    // which is why at least 2 are expected once the sheet has closed.
    QSignalSpy domainReset(model.newSiteSetting(), &SiteSettingFields::domainChanged);

    model.setShowingNewSiteSettingView(true);
    SiteSettingFields& fields = *model.newSiteSetting();
    fields.setDomainText("Example.com");
    fields.setUserAgentText("Agent/1.0");
    fields.setViewportString("mobile");
    // save() stores the entry, marks the draft as saved and asks for the sheet to be dismissed. It
    // does not clear the fields: that waits until the list model is told that the sheet has
    // closed.
    editor.save();
    ASSERT_EQ(dismissed.count(), 1);
    EXPECT_EQ(store->string("SiteSettings"),
              R"([{"domain":"Example.com","userAgent":"Agent\/1.0","viewport":"Mobile"}])")
        << "stored when confirmed, so the sheet closes only over a stored entry";
    EXPECT_TRUE(flagRaised());
    EXPECT_EQ(fields.domainText(), "Example.com") << "the closing sheet still shows what was saved";

    // Closing after a save brings the new entry into the list and empties the draft, shouldSave
    // included. Otherwise the next new sheet would open on the entry just stored.
    model.setShowingNewSiteSettingView(false);
    EXPECT_EQ(shownDomains(), std::vector<std::string>{"Example.com"});
    EXPECT_EQ(fields.domainText(), "");
    EXPECT_EQ(fields.viewportString(), "");
    EXPECT_FALSE(fields.shouldSave());
    EXPECT_GE(domainReset.count(), 2) << "typing and the reset are both announced";
}

TEST_F(SettingsScreenTest, CancelledOrSwipedAwayEditorKeepsItsValues) {
    for (const bool cancelled : {true, false}) {
        SiteSettingEditorModel editor;
        configureNewEditor(editor);
        // Lowered in both rounds, so the check below covers cancelling and swiping separately.
        lowerFlag();
        model.setShowingNewSiteSettingView(true);
        model.newSiteSetting()->setDomainText("kept.example");
        model.newSiteSetting()->setUserAgentText("typed");
        if (cancelled) editor.cancel();  // else the user swipes the sheet down
        model.setShowingNewSiteSettingView(false);

        EXPECT_EQ(model.siteSettings()->count(), 0);
        EXPECT_FALSE(flagRaised());
        // The draft survives a close without a save, so opening the sheet again finds what was
        // typed. Only the stored list and the flag have to be untouched.
        model.setShowingNewSiteSettingView(true);
        EXPECT_EQ(model.newSiteSetting()->domainText(), "kept.example");
        EXPECT_EQ(model.newSiteSetting()->userAgentText(), "typed");
        model.setShowingNewSiteSettingView(false);
    }
}

// The same site, however it is written, is refused in both modes; an edit
// that keeps its domain is not checked against the others.
TEST_F(SettingsScreenTest, DuplicateAndNoSiteChecksInBothModes) {
    storeDomains({"Example.com", "other.example"});
    model.refresh();
    struct Case {
        EditorMode mode;
        int row;  // the row an edit opens
        const char* domain;
        bool duplicate;
        bool noSite;
    };
    // The new entries are compared by the site they name, not by their text. In edit mode row 1 is
    // other.example, so typing EXAMPLE.com there collides with row 0. Row 0 given its own domain
    // again must not collide with itself.
    const Case cases[] = {
        {EditorMode::new_, -1, "Example.com", true, false},
        {EditorMode::new_, -1, "example.com", true, false},   // another letter case is the same site
        {EditorMode::new_, -1, "Example.com ", true, false},  // so is a space around it
        {EditorMode::new_, -1, "http://EXAMPLE.com/a", true, false},
        {EditorMode::new_, -1, "foo bar!", false, true},
        {EditorMode::new_, -1, "\u3002com", false, true},
        {EditorMode::edit, 1, "EXAMPLE.com", true, false},     // a changed domain is checked too
        {EditorMode::edit, 1, "a..example", false, true},
        {EditorMode::edit, 0, "Example.com", false, false},    // kept as it is
        {EditorMode::edit, 1, "renamed.example", false, false},
    };
    for (const auto& c : cases) {
        // Each mode with its own sheet's fields, as the screen opens them.
        SiteSettingFields* fields = c.mode == EditorMode::new_ ? model.newSiteSetting() : model.editingSiteSetting();
        // Opening the row fills the editing draft from its entry, so it has to come before the
        // case's text is typed, or it would overwrite that text.
        if (c.mode == EditorMode::edit) model.editSiteSetting(c.row);
        SiteSettingEditorModel editor;
        // Sets the editor up for a new entry first. The two calls after it then put in the case's
        // own mode and draft, which are what save() works with.
        configureNewEditor(editor);
        editor.setMode(c.mode);
        editor.setFields(fields);
        QSignalSpy dismissed(&editor, &SiteSettingEditorModel::dismissRequested);
        // Cleared so that a true value after save() can only come from that save.
        fields->setShouldSave(false);
        fields->setDomainText(c.domain);
        fields->setUserAgentText("UA");
        editor.save();
        const bool refused = c.duplicate || c.noSite;
        EXPECT_EQ(editor.showDuplicateError(), c.duplicate) << c.domain;
        EXPECT_EQ(editor.showNoSiteError(), c.noSite) << c.domain;
        EXPECT_EQ(dismissed.count(), refused ? 0 : 1) << c.domain;
        EXPECT_EQ(fields->shouldSave(), !refused) << c.domain;
        EXPECT_EQ(fields->domainText(), c.domain) << "the sheet keeps what was typed";
        // Ends the edit before the next case opens a row. An accepted edit is settled by this
        // close, and a refused one is dropped.
        if (c.mode == EditorMode::edit) model.setShowingEditSiteSettingView(false);
    }
    // Of the ten cases, the eight refused ones left the domains alone. One of the two accepted
    // ones kept Example.com, and the other renamed row 1. The rename comes last because the
    // earlier edit cases need other.example at row 1.
    EXPECT_EQ(shownDomains(), (std::vector<std::string>{"Example.com", "renamed.example"}));
}

// A changed domain replaces the entry in its stored place and keeps what
// else it holds (user agent, viewport, "the browser's own"), whichever
// shown row (sorted, searched) the sheet was opened from. Another writer's
// changes meanwhile are judged on the list as stored at Save: a site they
// listed is a duplicate, an entry they removed can be added again under
// its new domain.
TEST_F(SettingsScreenTest, AChangedDomainKeepsTheEntrysPlaceAndTheRestOfIt) {
    ASSERT_TRUE(store
                    ->setString(R"([{"domain":"z.exampel","userAgent":"Typo\/1","viewport":"Tablet"},)"
                                R"({"domain":"a.example","userAgent":"A"},)"
                                R"({"domain":"m.exampel","own":true,"userAgent":""}])",
                                "SiteSettings")
                    .ok());
    model.refresh();
    model.setSiteOrder(SiteOrder::domain);
    model.setSearchText(QStringLiteral("exampel"));
    ASSERT_EQ(domainsOf(*model.shownSites()), (std::vector<std::string>{"m.exampel", "z.exampel"}));
    SiteSettingEditorModel editor;
    editor.setMode(EditorMode::edit);
    editor.setFields(model.editingSiteSetting());
    SiteSettingFields& fields = *model.editingSiteSetting();
    // Opens a shown row, types a new domain and saves. The sheet is closed only if the save was
    // accepted, as on the screen. Returns whether it was, so a refused rename leaves the sheet
    // open.
    auto renameShownRow = [&](int row, const char* domain) {
        model.editSiteSetting(row);
        fields.setDomainText(QString::fromUtf8(domain));
        EXPECT_TRUE(fields.isEdited());
        editor.save();
        const bool saved = fields.shouldSave();
        if (saved) model.setShowingEditSiteSettingView(false);
        return saved;
    };

    lowerFlag();
    // Row 1 is renamed before row 0 on purpose. Once z.exampel is b.example it no longer matches
    // the search, and m.exampel stays at row 0. The other way round, z.exampel would move up to
    // row 0 and row 1 would be gone.
    ASSERT_TRUE(renameShownRow(1, "b.example"));
    ASSERT_TRUE(renameShownRow(0, "m.example"));
    // Fields that the sheet did not change must come through the rename: the viewport of the first
    // entry, and the own mark with its empty user agent of the last. Both keep their stored index.
    EXPECT_EQ(store->string("SiteSettings"), R"([{"domain":"b.example","userAgent":"Typo\/1","viewport":"Tablet"},)"
                                             R"({"domain":"a.example","userAgent":"A"},)"
                                             R"({"domain":"m.example","own":true,"userAgent":""}])");
    EXPECT_TRUE(flagRaised());
    EXPECT_TRUE(domainsOf(*model.shownSites()).empty()) << "neither matches the search any more";
    model.setSearchText({});
    EXPECT_EQ(domainsOf(*model.shownSites()), (std::vector<std::string>{"a.example", "b.example", "m.example"}));

    // Deleted and undone, a renamed entry comes back in its place.
    model.deleteSiteSetting(QStringLiteral("b.example"));
    model.undoDelete();
    // This is the stored order again, b.example at index 0, and not the order by domain in which
    // the screen lists the three.
    EXPECT_EQ(shownDomains(), (std::vector<std::string>{"b.example", "a.example", "m.example"}));

    // Another writer lists the new domain's site while the sheet is open.
    model.editSiteSetting(0);  // a.example, first by domain
    fields.setDomainText(QStringLiteral("c.example"));
    // A second service over the same store stands for the other writer. The open sheet is not
    // told, so the collision can be found only by looking at the store again during save().
    ASSERT_TRUE(SettingsService(*store).addSite({"C.example", "Theirs", {}}).ok());
    // Taken after the other writer's entry is in, so the comparison below shows that the refused
    // save added nothing to it.
    const auto stored = store->string("SiteSettings");
    editor.save();
    EXPECT_TRUE(editor.showDuplicateError());
    EXPECT_FALSE(fields.shouldSave());
    EXPECT_EQ(store->string("SiteSettings"), stored) << "nothing written";
    EXPECT_EQ(fields.domainText(), "c.example") << "the sheet keeps what was typed";
    editor.setShowDuplicateError(false);

    // ... or removes the entry: Add Again stores it under its new domain,
    // at the end.
    fields.setDomainText(QStringLiteral("d.example"));
    // The sheet was opened on a.example and still refers to that entry, although d.example is
    // typed now. The entry missing at save is therefore a.example, and that brings up the removed
    // error instead of a plain add.
    ASSERT_TRUE(SettingsService(*store).removeSite("a.example").ok());
    editor.save();
    ASSERT_TRUE(editor.showRemovedError());
    editor.setShowRemovedError(false);
    editor.addAgain();
    EXPECT_TRUE(fields.shouldSave());
    model.setShowingEditSiteSettingView(false);
    EXPECT_EQ(shownDomains(), (std::vector<std::string>{"b.example", "m.example", "C.example", "d.example"}));
    // Index 3 is d.example. Its user agent A was never typed here: it came from a.example when the
    // sheet opened, so adding again must use the whole draft and not just the new domain.
    EXPECT_EQ(model.siteSettings()->get(3).value("userAgent").toString(), "A");
}

// Another writer (the command line, the browser's popup) removed the entry
// while its edit sheet was open: Save says so and offers to add it again.
TEST_F(SettingsScreenTest, SavingAnEntryRemovedMeanwhileOffersToAddItAgain) {
    storeDomains({"a.example", "b.example"});
    model.refresh();
    SiteSettingEditorModel editor;
    editor.setMode(EditorMode::edit);
    editor.setFields(model.editingSiteSetting());
    QSignalSpy dismissed(&editor, &SiteSettingEditorModel::dismissRequested);

    model.editSiteSetting(1);
    model.editingSiteSetting()->setUserAgentText("edited");
    // The list model is not refreshed, so it still holds b.example. The removal must be noticed
    // from the store when saving, not from the rows on the screen.
    ASSERT_TRUE(SettingsService(*store).removeSite("b.example").ok());
    editor.save();
    EXPECT_TRUE(editor.showRemovedError());
    EXPECT_EQ(dismissed.count(), 0) << "the sheet stays open";
    EXPECT_FALSE(model.editingSiteSetting()->shouldSave());
    EXPECT_EQ(store->string("SiteSettings"), R"([{"domain":"a.example","userAgent":"UA"}])") << "nothing saved";

    // "Add Again": the edit as a new entry, at the end.
    editor.setShowRemovedError(false);
    // Adding again takes the normal path of a new entry: it stores the draft at the end, marks it
    // as saved and asks for the sheet to close. The dismissal counted below is the first one.
    editor.addAgain();
    EXPECT_EQ(dismissed.count(), 1);
    model.setShowingEditSiteSettingView(false);
    EXPECT_EQ(store->string("SiteSettings"),
              R"([{"domain":"a.example","userAgent":"UA"},{"domain":"b.example","userAgent":"edited"}])");
    EXPECT_EQ(shownDomains(), (std::vector<std::string>{"a.example", "b.example"}));
    EXPECT_EQ(model.editingSiteSetting()->domainText(), "") << "saved: the sheet's fields are cleared";

    // Removed, and its site listed again meanwhile: adding again is refused
    // as any duplicate is.
    model.editSiteSetting(1);
    model.editingSiteSetting()->setUserAgentText("edited again");
    ASSERT_TRUE(SettingsService(*store).removeSite("b.example").ok());
    // B.example and b.example are the same site, so after the removal there is still an entry in
    // the way. The old entry being gone does not exempt the draft from the duplicate check.
    ASSERT_TRUE(SettingsService(*store).addSite({"B.example", "other", {}}).ok());
    editor.save();
    ASSERT_TRUE(editor.showRemovedError());
    editor.setShowRemovedError(false);
    editor.addAgain();
    EXPECT_TRUE(editor.showDuplicateError());
    // Still the one dismissal from the first half: the refused add leaves the sheet open with its
    // text.
    EXPECT_EQ(dismissed.count(), 1);
}

// Entries an older version or another writer stored that do nothing in the
// browser say so, and say it no longer once they apply.
TEST_F(SettingsScreenTest, RowsSayWhichEntriesDoNothingAndWhy) {
    // The second domain is the site that the first one comes down to, so the earlier entry wins
    // and the later one does nothing. Neither foo bar! nor the text starting with U+3002, a full
    // stop that IDNA treats as a dot, names a site.
    storeDomains({"https://Shop.Example.com/path", "shop.example.com", "foo bar!", "\u3002com", "other.example"});
    const auto stored = store->string("SiteSettings");
    model.refresh();
    auto keys = [this] {
        std::vector<std::string> result;
        for (int row = 0; row < model.siteSettings()->count(); ++row)
            result.push_back(model.siteSettings()->get(row).value("doesNothingKey").toString().toStdString());
        return result;
    };
    EXPECT_EQ(keys(), (std::vector<std::string>{"", "SiteSettings.DoesNothing.SameSite", "SiteSettings.DoesNothing.NoSite",
                                                "SiteSettings.DoesNothing.NoSite", ""}));
    EXPECT_EQ(store->string("SiteSettings"), stored) << "nothing is rewritten on reading";

    QSignalSpy changed(model.siteSettings(), &QAbstractItemModel::dataChanged);
    // Once the first entry is gone, shop.example.com has no earlier rival and its key must become
    // empty. Its own stored data did not change, so the model has to work out the reasons again
    // from the whole list.
    ASSERT_TRUE(SettingsService(*store).removeSite("https://Shop.Example.com/path").ok());
    model.refresh();
    EXPECT_EQ(keys(), (std::vector<std::string>{"", "SiteSettings.DoesNothing.NoSite", "SiteSettings.DoesNothing.NoSite",
                                                ""}));
    EXPECT_GE(changed.count(), 1) << "the row that now applies is announced";
    EXPECT_EQ(model.siteSettings()->siteLimit(), 50000);
}

// A row shows the viewport its entry sets: by the key of its name, none
// for `none` or an entry without one.
TEST_F(SettingsScreenTest, RowsNameTheViewportTheirEntrySets) {
    ASSERT_TRUE(store
                    ->setString(R"([{"domain":"a.example","userAgent":"UA","viewport":"Desktop"},
                                    {"domain":"b.example","userAgent":"UA","viewport":"Mobile"},
                                    {"domain":"c.example","userAgent":"UA"},
                                    {"domain":"d.example","userAgent":"UA","viewport":""},
                                    {"domain":"e.example","userAgent":"UA","viewport":"Tablet"}])",
                                "SiteSettings")
                    .ok());
    model.refresh();
    // The expected empty keys stand for two different entries: c.example has no viewport at all,
    // and d.example stores an empty one. The row treats them alike.
    std::vector<std::string> keys;
    for (int row = 0; row < model.siteSettings()->count(); ++row)
        keys.push_back(model.siteSettings()->get(row).value("viewportNameKey").toString().toStdString());
    EXPECT_EQ(keys, (std::vector<std::string>{"Viewport.Desktop", "Viewport.Mobile", "", "", "Viewport.Tablet"}));

    // An edit that changes only the viewport reaches its row.
    QSignalSpy changed(model.siteSettings(), &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(SettingsService(*store).updateSite("c.example", {"c.example", "UA", Viewport::tablet}).ok());
    model.refresh();
    EXPECT_EQ(model.siteSettings()->get(2).value("viewportNameKey").toString(), QStringLiteral("Viewport.Tablet"));
    // Only the row of c.example changed, so a single announcement is expected: the merge must
    // compare viewports and leave the other four rows alone.
    EXPECT_EQ(changed.count(), 1);
}

// The row that leads to the global settings names the preset whose user
// agent is in force, as picking it stores it (placeholders filled in); any
// other text is shown as it is. It follows the library as it changes.
TEST_F(SettingsScreenTest, TheGlobalRowNamesThePresetOfTheUserAgent) {
    // A separate model is made because the preset names come from the library, which it gets with
    // the services. The fixture's own global model was built from the settings service alone.
    GlobalSettingsModel screen;
    screen.setServices(graph.services.get());
    PresetStore& library = *graph.presets;
    // This is a copy, and the mobile iterator points into it. The library can hide and show
    // presets below without making that iterator invalid.
    const auto visible = library.visibleBuiltInPresets();
    const auto mobile = std::find_if(visible.begin(), visible.end(),
                                     [](const Preset& p) { return p.userAgent.find("%OS_MAJOR%") != std::string::npos; });
    ASSERT_NE(mobile, visible.end()) << "a shown preset with placeholders";
    const std::string mobileName = displayName(*mobile, graph.bundle);

    struct Case {
        std::string userAgent;
        std::string name;
    };
    // The name is found by comparing the stored text with the filled-in text of a preset,
    // character for character. One extra space at the end is enough for the row to fall back to
    // the text itself.
    const Case cases[] = {
        {fillPlaceholders(mobile->userAgent), mobileName},
        {mobile->userAgent, ""},  // as written is not what a browser is sent
        {fillPlaceholders(mobile->userAgent) + " ", ""},
        {"Custom/1.0", ""},
        {"", ""},  // the browser's own, which the row says in words
    };
    QSignalSpy named(&screen, &GlobalSettingsModel::globalPresetNameChanged);
    for (const auto& c : cases) {
        screen.setGlobalUserAgent(QString::fromStdString(c.userAgent));
        EXPECT_EQ(screen.globalPresetName().toStdString(), c.name) << c.userAgent;
    }
    // The first case changes the name from empty to the preset's, and the second back to empty.
    // The remaining three leave it empty, so two announcements cover all five cases.
    EXPECT_EQ(named.count(), 2) << "announced only when it changes";

    // A custom preset with that text names it; deleted, the text shows again.
    screen.setGlobalUserAgent(QStringLiteral("Custom/1.0"));
    Preset kiosk = preset("Kiosk", "Custom/1.0");
    // The user agent stays as it is here. The name changes because the library did, so the model
    // has to follow the library as well as its own setting.
    ASSERT_TRUE(library.addPreset(kiosk).ok());
    EXPECT_EQ(screen.globalPresetName(), QStringLiteral("Kiosk"));
    ASSERT_TRUE(library.removeCustomPresets({kiosk.id}).ok());
    EXPECT_EQ(screen.globalPresetName(), QString());

    // A hidden preset still names its user agent.
    screen.setGlobalUserAgent(QString::fromStdString(fillPlaceholders(mobile->userAgent)));
    ASSERT_TRUE(library.hidePreset(*mobile).ok());
    EXPECT_EQ(screen.globalPresetName().toStdString(), mobileName);
    ASSERT_TRUE(library.unhidePreset(mobile->name).ok());
}

TEST_F(SettingsScreenTest, ALineBreakTypedOrPastedIntoAUserAgentIsDropped) {
    model.newSiteSetting()->setUserAgentText("Agent/1.0\r\n");
    EXPECT_EQ(model.newSiteSetting()->userAgentText(), "Agent/1.0");
    // A user agent is sent as one HTTP header line, and a line break would end that line. The
    // break is taken out without a space in its place, so 5.0 and X-Evil run together, and the
    // store gets the same text as the field.
    global.setGlobalUserAgent(QStringLiteral("Mozilla/5.0\nX-Evil: 1"));
    EXPECT_EQ(global.globalUserAgent(), "Mozilla/5.0X-Evil: 1");
    EXPECT_EQ(store->string("UserAgent"), "Mozilla/5.0X-Evil: 1");
}

TEST_F(SettingsScreenTest, ConfirmNeedsADomainAndAUserAgent) {
    SiteSettingEditorModel editor;
    configureNewEditor(editor);
    QSignalSpy changes(&editor, &SiteSettingEditorModel::canConfirmChanged);
    struct Case {
        const char* domain;
        const char* userAgent;
        bool enabled;
    };
    // Confirming asks only whether the two texts are empty. A single space in each is enough to
    // enable the button; whether the domain names a site is a matter for save().
    const Case cases[] = {{"", "", false}, {"a", "", false}, {"", "UA", false}, {" ", " ", true}, {"a", "UA", true}};
    for (const auto& c : cases) {
        model.newSiteSetting()->setDomainText(c.domain);
        model.newSiteSetting()->setUserAgentText(c.userAgent);
        EXPECT_EQ(editor.canConfirm(), c.enabled) << "'" << c.domain << "' '" << c.userAgent << "'";
    }
    EXPECT_GT(changes.count(), 0);
}

// "The browser's own": no user agent needed; what was typed stays in the
// sheet but is not stored, and the row and the edit sheet show the entry
// as one.
TEST_F(SettingsScreenTest, AnEntryMayKeepTheBrowsersOwnIdentity) {
    SiteSettingEditorModel editor;
    configureNewEditor(editor);
    model.setShowingNewSiteSettingView(true);
    SiteSettingFields& added = *model.newSiteSetting();
    added.setDomainText("bank.example");
    EXPECT_FALSE(editor.canConfirm());
    // Attached after the domain is typed, so the announcements counted are due to the switch to
    // the browser's own identity.
    QSignalSpy changes(&editor, &SiteSettingEditorModel::canConfirmChanged);
    added.setOwn(true);
    EXPECT_TRUE(editor.canConfirm()) << "no user agent needed";
    EXPECT_GT(changes.count(), 0);
    EXPECT_TRUE(added.isEdited());
    // Text and viewport are still accepted while own is on, but neither may reach the store: the
    // entry saved below has an empty user agent and no viewport key.
    added.setUserAgentText("Typed/1");
    added.setViewportString("mobile");
    editor.save();
    model.setShowingNewSiteSettingView(false);
    EXPECT_EQ(store->string("SiteSettings").value_or(""), R"([{"domain":"bank.example","own":true,"userAgent":""}])");
    EXPECT_FALSE(added.own()) << "the sheet starts afresh";
    EXPECT_TRUE(model.siteSettings()->get(0).value("own").toBool());
    EXPECT_EQ(model.siteSettings()->get(0).value("userAgent").toString(), "");

    // Edited: the sheet opens on it, and switched off it needs a user agent.
    SiteSettingEditorModel edit;
    edit.setMode(EditorMode::edit);
    edit.setFields(model.editingSiteSetting());
    model.setShowingEditSiteSettingView(true);
    model.editSiteSetting(0);
    SiteSettingFields& fields = *model.editingSiteSetting();
    EXPECT_TRUE(fields.own());
    EXPECT_FALSE(fields.isEdited());
    // Switching own off brings back the need for a user agent, and this entry was stored with an
    // empty one. Confirming is therefore blocked until something is typed.
    fields.setOwn(false);
    EXPECT_FALSE(edit.canConfirm());
    fields.setUserAgentText("Agent/2");
    edit.save();
    model.setShowingEditSiteSettingView(false);
    // The own key is left out altogether and not stored as false, so the entry reads the same as
    // one that never had it.
    EXPECT_EQ(store->string("SiteSettings"), R"([{"domain":"bank.example","userAgent":"Agent\/2"}])");
    EXPECT_FALSE(model.siteSettings()->get(0).value("own").toBool());
}

// Title and button are worked out from the mode each time, so one editor switched from new to edit
// must give new keys for both.
TEST_F(SettingsScreenTest, TheModeDecidesTitleAndButton) {
    SiteSettingEditorModel editor;
    editor.setModeText("new");
    EXPECT_EQ(editor.titleKey(), "ViewTitle.SiteSettings.New");
    EXPECT_EQ(editor.confirmKey(), "Shared.Add");
    editor.setModeText("edit");
    EXPECT_EQ(editor.titleKey(), "ViewTitle.SiteSettings.Edit");
    EXPECT_EQ(editor.confirmKey(), "Shared.Save");
}

TEST_F(SettingsScreenTest, RowTapFillsTheEditFieldsAndTheEditCommitsInPlace) {
    storeDomains({"a", "b", "c"});
    model.refresh();
    SiteSettingEditorModel editor;
    editor.setMode(EditorMode::edit);
    // The editor is given the editing draft before a row is opened. Opening a row fills this same
    // object, so the editor does not have to be set up again for each row.
    editor.setFields(model.editingSiteSetting());

    model.editSiteSetting(1);
    EXPECT_TRUE(model.isShowingEditSiteSettingView());
    EXPECT_EQ(model.editingSiteSetting()->domainText(), "b");
    model.editingSiteSetting()->setUserAgentText("edited");
    editor.save();
    model.setShowingEditSiteSettingView(false);
    EXPECT_EQ(shownDomains(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(model.siteSettings()->get(1).value("userAgent").toString(), "edited");
    EXPECT_EQ(model.editingSiteSetting()->domainText(), "");
}

TEST_F(SettingsScreenTest, AnEditCountsAsUnsavedOnlyWhileItDiffersFromWhereTheSheetStarted) {
    storeDomains({"a", "b"});
    model.refresh();
    SiteSettingFields& edit = *model.editingSiteSetting();
    model.editSiteSetting(1);
    // Opening a row also records where the draft starts, and isEdited() compares with that. Typing
    // UA2 and then UA again brings the draft back to its start, so it counts as unedited.
    EXPECT_FALSE(edit.isEdited()) << "the entry as stored";
    edit.setUserAgentText("UA2");
    EXPECT_TRUE(edit.isEdited());
    edit.setUserAgentText("UA");
    EXPECT_FALSE(edit.isEdited()) << "typed back as it was";
    edit.setViewportString("mobile");
    EXPECT_TRUE(edit.isEdited());
    model.setShowingEditSiteSettingView(false);
    // The viewport change to b was never saved. Opening a must set a new starting point, or the
    // draft would be compared with the wrong entry.
    model.editSiteSetting(0);
    EXPECT_FALSE(edit.isEdited()) << "another entry starts afresh";

    // The new-entry sheet starts from the empty entry, so a kept draft counts.
    SiteSettingFields& added = *model.newSiteSetting();
    EXPECT_FALSE(added.isEdited());
    added.setDomainText("kept.example\n");
    EXPECT_EQ(added.domainText(), "kept.example") << "a domain is one line too";
    EXPECT_TRUE(added.isEdited());
    added.clear();
    EXPECT_FALSE(added.isEdited());
    EXPECT_EQ(added.domainText(), "");
}

TEST_F(SettingsScreenTest, DeletionsAreUndoneLatestFirstIntoTheirPlaces) {
    storeDomains({"a", "b", "c", "d"});
    model.refresh();
    model.deleteSiteSetting(QStringLiteral("b"));
    model.deleteSiteSetting(QStringLiteral("d"));
    model.deleteSiteSetting(QStringLiteral("gone"));  // nothing to put back
    EXPECT_EQ(model.deletedDomains(), (QStringList{"b", "d"}));
    EXPECT_EQ(shownDomains(), (std::vector<std::string>{"a", "c"}));
    lowerFlag();
    // One call puts back both entries. From a, b, c, d, b was taken at index 1, then d at index 2
    // of a, c, d. Restoring d first gives a, c, d and then b at 1 gives the old list. The other
    // way round, d at 2 would land before c.
    model.undoDelete();
    EXPECT_EQ(shownDomains(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_TRUE(flagRaised());
    EXPECT_FALSE(model.canUndo());

    // A domain listed again meanwhile keeps the entry there now.
    model.deleteSiteSetting(QStringLiteral("a"));
    // The list is replaced while the undo for a is pending, and a is listed again. Undo must
    // neither add a second a nor overwrite the newer one, and it reports no error for leaving it
    // alone.
    storeDomains({"c", "a"}, "newer");
    model.undoDelete();
    EXPECT_EQ(shownDomains(), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(model.siteSettings()->get(1).value("userAgent").toString(), "newer");
    EXPECT_TRUE(model.saveError().isEmpty());

    // The offer ends after its time.
    model.setUndoInterval(20);
    model.deleteSiteSetting(QStringLiteral("c"));
    EXPECT_TRUE(model.canUndo());
    // Attaching the spy after the deletion misses nothing: a timer needs the event loop, which
    // first runs inside wait(). The 2000 milliseconds are an upper limit, and wait() returns as
    // soon as the signal comes.
    QSignalSpy ended(&model, &SiteListModel::undoChanged);
    EXPECT_TRUE(ended.wait(2000));
    EXPECT_FALSE(model.canUndo());
}

// --- The global settings ---------------------------------------------------

TEST_F(SettingsScreenTest, EveryKeystrokeInTheGlobalUserAgentRaisesTheFlag) {
    QSignalSpy announced(&global, &UserAgentBinding::userAgentChanged);
    // The last text is shorter than the one before, so removing a letter counts as a change too.
    // Each text differs from its predecessor, which makes exactly four announcements.
    for (const char* typed : {"M", "Mo", "Moz", "Mo"}) {
        lowerFlag();
        global.setUserAgentText(typed);
        EXPECT_TRUE(flagRaised()) << typed;
        EXPECT_EQ(store->string("UserAgent"), typed);
    }
    EXPECT_EQ(announced.count(), 4);
    EXPECT_EQ(global.globalUserAgent(), "Mo");
}

TEST_F(SettingsScreenTest, GlobalViewportThroughTheNonOptionalPicker) {
    ViewportPickerModel picker;
    picker.setOptional(false);
    picker.setBinding(&global);

    struct Case {
        const char* stored;
        int shown;
    };
    // Indexes 0 to 3 are Default, Desktop, Tablet and Mobile. The stored spelling must match
    // exactly: desktop in lower case is as unknown as Phone, and without an optional viewport both
    // fall back to Default.
    const Case cases[] = {{"", 0}, {"desktop", 0}, {"Phone", 0}, {"Desktop", 1}, {"Tablet", 2}, {"Mobile", 3}};
    for (const auto& c : cases) {
        EXPECT_TRUE(store->setString(c.stored, "GlobalViewport").ok());
        global.refresh();
        EXPECT_EQ(picker.selectedIndex(), c.shown) << c.stored;
    }

    lowerFlag();
    // Default is written as an empty string, and the key is not removed. Choosing it a second time
    // must write and raise the flag again, although the stored value stays the same.
    picker.choose(0);  // "Default", while "Mobile" is stored
    EXPECT_EQ(store->string("GlobalViewport"), "");
    EXPECT_TRUE(flagRaised());
    lowerFlag();
    picker.choose(0);  // and again, with nothing stored
    EXPECT_EQ(store->string("GlobalViewport"), "");
    EXPECT_TRUE(flagRaised());
    picker.choose(2);
    EXPECT_EQ(store->string("GlobalViewport"), "Tablet");
    EXPECT_EQ(picker.selectedIndex(), 2);
}

// --- The viewport picker ---------------------------------------------------

TEST_F(SettingsScreenTest, ViewportPickerCarriesDefaultByItsMode) {
    struct Case {
        bool isOptional;
        const char* bound;
        int shown;
    };
    // The stored empty viewport tells the modes apart. Where the viewport is optional, none
    // differs from absent and no item is selected, hence -1. Where it is not, both mean Default,
    // hence 0.
    const Case cases[] = {
        {true, "", 0},          {false, "", 0},           // absent is "Default"
        {true, "none", -1},     {false, "none", 0},       // a stored empty viewport
        {true, "tablet", 2},    {false, "tablet", 2},
    };
    for (const auto& c : cases) {
        ViewportPickerModel picker;
        picker.setOptional(c.isOptional);
        picker.setBinding(model.newSiteSetting());
        model.newSiteSetting()->setViewportString(c.bound);
        EXPECT_EQ(picker.selectedIndex(), c.shown) << c.isOptional << " " << c.bound;

        // Starting from each bound value, Default must lead to an absent viewport, even from none.
        // Only then does the optional picker show index 0 and not -1.
        picker.choose(0);
        EXPECT_EQ(model.newSiteSetting()->viewport(), std::nullopt) << "Default writes absent, never none";
        EXPECT_EQ(picker.selectedIndex(), 0);
        picker.choose(3);
        EXPECT_EQ(model.newSiteSetting()->viewport(), Viewport::mobile);
    }
    ViewportPickerModel picker;
    EXPECT_EQ(picker.titles(), QStringList{}) << "nothing to name them with before the services come";
    picker.setServices(graph.services.get());
    EXPECT_EQ(picker.titles(), (QStringList{"Default", "Desktop", "Tablet", "Mobile"}));
}

// --- The preset menu -------------------------------------------------------

TEST_F(SettingsScreenTest, CheckMarkOnTheStoredUserAgentExactly) {
    PresetsSectionModel section;
    section.setBinding(model.newSiteSetting());
    // Twin repeats the user agent of Plain on purpose: marks go by the text and not by the preset,
    // so both are ticked when Plain/1.0 is set.
    section.setPresets({preset("Plain", "Plain/1.0"), preset("Versioned", "OS %OS_MAJOR%"), preset("Twin", "Plain/1.0")});
    QSignalSpy redrawn(&section, &PresetsSectionModel::marksChanged);
    QSignalSpy items(&section, &PresetsSectionModel::presetsChanged);

    model.newSiteSetting()->setUserAgentText("Plain/1.0");
    EXPECT_EQ(marks(section), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(redrawn.count(), 1) << "the marks follow the text as it changes";
    EXPECT_EQ(items.count(), 0) << "without rebuilding the items";

    model.newSiteSetting()->setUserAgentText("Plain/1.0 ");
    EXPECT_EQ(marks(section), (std::vector<bool>{false, false, false}));

    // Selecting fills the placeholder, so OS %OS_MAJOR% becomes OS 18. The marks compare with the
    // text before filling, so the item just picked is not ticked. The name on the global row works
    // the other way and compares with the filled-in text.
    section.select(1);
    EXPECT_EQ(model.newSiteSetting()->userAgentText(), "OS 18");
    EXPECT_EQ(marks(section), (std::vector<bool>{false, false, false}))
        << "the filled-in text is not the preset's stored one";

    model.newSiteSetting()->setUserAgentText("OS %OS_MAJOR%");
    EXPECT_EQ(marks(section), (std::vector<bool>{false, true, false}));
}

TEST_F(SettingsScreenTest, PickingFillsInTheSystemVersionAndSetsBothValues) {
    SiteSettingEditorModel editor;
    configureNewEditor(editor);
    model.newSiteSetting()->setDomainText("a");
    PresetsSectionModel section;
    section.setServices(graph.services.get());
    section.setBinding(model.newSiteSetting());
    section.setPresets({
        preset("Everywhere", "A %OS_PATCH% %OS_MAJOR%_%OS_MINOR%_%OS_PATCH% %OS_MAJOR%", Viewport::tablet),
        preset("Bare", "Bare/2.0"),
        preset("Default (Don't Change)", ""),
    });

    section.select(0);
    // Every occurrence is replaced, including the repeated ones: the patch becomes 0 in both
    // places, and the major number 18 at the start of the group and at the end.
    EXPECT_EQ(model.newSiteSetting()->userAgentText(), "A 0 18_5_0 18") << "18.5 has no patch number";
    EXPECT_EQ(model.newSiteSetting()->viewportString(), "tablet");
    EXPECT_TRUE(editor.canConfirm());

    section.select(1);
    EXPECT_EQ(model.newSiteSetting()->userAgentText(), "Bare/2.0");
    EXPECT_EQ(model.newSiteSetting()->viewportString(), "") << "a preset without a viewport clears it";

    // The name of this preset is swapped for the bundle's own wording when it is shown. The
    // comparison uses the bundle as well, so it does not depend on the language.
    EXPECT_EQ(section.presets()[2].toMap().value("displayName").toString().toStdString(),
              graph.bundle.localizedString("Presets.Detail.Default"));
    // This preset's user agent is empty, and picking it overwrites the text with nothing. The
    // domain is still filled in, so the empty user agent alone is what blocks confirming.
    section.select(2);
    EXPECT_EQ(model.newSiteSetting()->userAgentText(), "");
    EXPECT_FALSE(editor.canConfirm()) << "an entry always carries a user agent";
}

TEST_F(SettingsScreenTest, WithoutAViewportCallbackOnlyTheUserAgentIsHandedOn) {
    PresetsSectionModel section;
    std::string chosen;
    // No binding is set, so the callback is the only way out for a choice. It gets the text with
    // placeholders filled in, T/5 for minor version 5, and the preset's viewport is not passed
    // along.
    section.onSelect = [&](const std::string& userAgent) { chosen = userAgent; };
    section.setPresets({preset("Tablet", "T/%OS_MINOR%", Viewport::tablet)});
    section.select(0);
    EXPECT_EQ(chosen, "T/5");
    // The menu has a single item, index 0. An index beyond it must be ignored without calling the
    // callback, which the unchanged text shows.
    section.select(7);  // no such item
    EXPECT_EQ(chosen, "T/5");
}

TEST_F(SettingsScreenTest, TheMenuReadsWhatTheLibraryPersisted) {
    PresetsSectionModel section;
    section.setServices(graph.services.get());
    section.reload();
    const auto builtIn = section.presetList().size();
    // The store is new, so nothing has been hidden or added yet and the menu must hold just the
    // presets that are visible by default.
    EXPECT_EQ(builtIn, PresetStore::defaultVisiblePresetNames().size());
    {
        // Another library instance (the Presets tab's) adds a preset.
        PresetStore library(*store, graph.bundle);
        Preset mine = preset("Mine", "Mine/1.0");
        EXPECT_TRUE(library.addPreset(mine).ok());
    }
    // The other library shares nothing with the app's but the store, so the new preset can reach
    // this menu only by reading the stored keys again.
    section.reload();
    ASSERT_EQ(section.presetList().size(), builtIn + 1);
    EXPECT_EQ(section.presetList().back().name, "Mine") << "custom presets follow the built-in ones";
}

// The menu is the app's own library: opening it reads nothing but the
// stored keys (no second library, no data file read, no publication), and
// what another program stored shows in the menu and in the library the
// Presets tab shows.
TEST_F(SettingsScreenTest, OpeningTheMenuWritesNothingAndUsesTheAppsLibrary) {
    test::TemporaryDirectory other;
    auto inner = test::openTemporaryStore(other.path());
    // The wrapper counts requested changes and passes them on to the inner store. It refers to
    // inner, which is declared before the graph and so outlives both the graph and the wrapper.
    auto wrapped = std::make_unique<test::RefusingStore>(*inner);
    // Switched off because writes have to succeed here; the test needs only the count.
    wrapped->refusing = false;
    // Taken before the wrapper is moved into the graph. Moving a unique_ptr hands over ownership
    // and leaves the object where it is, so the reference stays good while the graph lives.
    test::RefusingStore& counted = *wrapped;
    AppGraph app{std::move(wrapped), test::openTemporaryStore(other.path(), "standard.sqlite3"),
                 platform::Bundle::forExecutable(), std::make_unique<platform::CurlHttpClient>(), updates::Endpoints{}};
    int libraryChanged = 0;
    app.presets->observePresets([&] { ++libraryChanged; });
    PresetsSectionModel section;
    section.setServices(app.services.get());

    // The starting value is read after the graph and the menu are set up, so any writes they made
    // on the way do not count against opening the menu.
    const int asked = counted.changesAsked;
    const auto published = inner->string("ExtensionPresets");
    for (int opened = 0; opened < 3; ++opened) section.reload();
    EXPECT_EQ(counted.changesAsked, asked) << "opening the menu writes nothing";
    EXPECT_EQ(inner->string("ExtensionPresets"), published);
    EXPECT_EQ(section.presetList().size(), PresetStore::defaultVisiblePresetNames().size());
    EXPECT_EQ(libraryChanged, 0);

    {
        // Opens the same storage a second time, as another program would. Its writes do not pass
        // through the counting wrapper, so the count below still speaks for the app alone.
        auto program = platform::openStoreAt(inner->location());
        ASSERT_TRUE(program.store) << program.error;
        PresetStore theirs(*program.store, app.bundle);
        ASSERT_TRUE(theirs.addPreset(preset("Theirs", "Theirs/1.0")).ok());
    }
    section.reload();
    EXPECT_EQ(section.presetList().back().name, "Theirs");
    EXPECT_EQ(app.presets->customPresets().size(), 1u) << "the app's library took it in";
    // The app's library tells its observers once, for the reload that found the new preset. The
    // earlier reloads found nothing new and left this at 0.
    EXPECT_EQ(libraryChanged, 1);
    EXPECT_EQ(counted.changesAsked, asked);
}

// --- The pasteboard --------------------------------------------------------

// Offers text and counts every time the text itself is asked for.
class CountingMimeData : public QMimeData {
public:
    // The counter stays outside because the clipboard takes ownership of this object. The pointer
    // is not owned and must outlive the object.
    explicit CountingMimeData(int* reads) : reads_(reads) {}
    // Offers text under a name that carries a character set. The check for a format compares the
    // whole name, so asking for plain text/plain gets no.
    QStringList formats() const override { return {QStringLiteral("text/plain;charset=utf-8")}; }
    bool hasFormat(const QString& format) const override { return formats().contains(format); }

protected:
    QVariant retrieveData(const QString&, QMetaType) const override {
        // Qt comes here for the data itself, not when it asks about formats, so the count tells
        // looking apart from reading. The method is const, which is why the count is kept behind a
        // pointer.
        ++*reads_;
        return QStringLiteral("offered");
    }

private:
    int* reads_;
};

TEST_F(SettingsScreenTest, PasteboardHasTextWithoutReadingIt) {
    int reads = 0;
    QGuiApplication::clipboard()->setMimeData(new CountingMimeData(&reads));
    platform::qt::Pasteboard pasteboard;
    EXPECT_TRUE(pasteboard.hasText());
    // A count of 0 means that hasText() decided from the offered formats alone. The later check
    // for more than 0 makes sure that the counter does see a real read.
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(pasteboard.text(), "offered");
    EXPECT_GT(reads, 0);

    auto* image = new QMimeData;
    image->setData(QStringLiteral("image/png"), QByteArray("png"));
    // Replaces the counting object with one that offers a picture only, so the pasteboard is not
    // empty and yet has no text to paste.
    QGuiApplication::clipboard()->setMimeData(image);
    EXPECT_FALSE(pasteboard.hasText());
}

TEST_F(SettingsScreenTest, PasteButtonAndPaste) {
    UserAgentEditorModel section;
    section.setBinding(model.newSiteSetting());
    QSignalSpy shownChanges(&section, &UserAgentEditorModel::pasteButtonShownChanged);
    model.newSiteSetting()->setUserAgentText("before");

    QGuiApplication::clipboard()->clear();
    section.setShowPasteButton(true);
    EXPECT_FALSE(section.pasteButtonShown()) << "nothing to paste";
    // Pasting from an empty pasteboard must leave the field alone. Taking the empty text as a
    // value would wipe what was there.
    section.paste();
    EXPECT_EQ(model.newSiteSetting()->userAgentText(), "before");

    const QString pasted = QStringLiteral("  Mozilla/5.0\n(Pasted) ");
    // The section is not touched in between: the button has to appear because the clipboard
    // announces its change.
    QGuiApplication::clipboard()->setText(pasted);
    EXPECT_TRUE(section.pasteButtonShown());
    EXPECT_GE(shownChanges.count(), 2) << "the button follows the pasteboard";
    section.paste();
    EXPECT_EQ(model.newSiteSetting()->userAgentText(), "  Mozilla/5.0(Pasted) ")
        << "replaced whole, unchanged but for the line break a user agent cannot hold";

    section.setShowPasteButton(false);
    EXPECT_FALSE(section.pasteButtonShown()) << "not wanted, whatever the pasteboard holds";
}

// --- The row's icon --------------------------------------------------------

std::string pngBytes() {
    // Makes a real 16 by 16 PNG in memory, so that the loader has something it can decode. A new
    // QImage holds undefined pixels, hence the fill.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file name from which Qt could tell it.
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

TEST_F(SettingsScreenTest, ARowLooksUpItsIconOnceWhenFirstShown) {
    test::LoopbackServer withIcon;
    withIcon.serve("/", test::respond(200, "<html><head><title>Site</title></head></html>", "text/html"));
    withIcon.serve("/favicon.ico", test::respond(200, pngBytes(), "image/png"));
    test::LoopbackServer withoutIcon;  // every address answers 404
    platform::qt::FaviconLoader loader;
    QQuickWindow window;

    struct Case {
        test::LoopbackServer* site;
        bool hasIcon;
    };
    for (const Case c : {Case{&withIcon, true}, Case{&withoutIcon, false}}) {
        SiteFavicon icon;
        QSignalSpy completed(&icon, &SiteFavicon::fetchCompleted);
        icon.setTitle(QString::fromStdString(c.site->url("/")));
        icon.setLoader(&loader);
        // The icon has its address and its loader but no parent item yet. Running the events gives
        // a lookup started too early the chance to show up in the request count.
        QCoreApplication::processEvents();
        EXPECT_EQ(c.site->totalRequests(), 0) << "not asked before it is shown";

        // Placing the icon in the window is the last thing the lookup waits for. The limit of
        // 30000 milliseconds is generous, and the wait ends as soon as the fetch completes, with
        // an icon or without.
        icon.setParentItem(window.contentItem());
        ASSERT_TRUE(completed.wait(30000));
        EXPECT_TRUE(icon.isFirstFaviconFetchCompleted());
        EXPECT_EQ(icon.hasFavicon(), c.hasIcon);
        // The number of requests for one lookup differs between a site with an icon and one
        // without. It is measured here and not written as a fixed figure.
        const int requests = c.site->totalRequests();
        EXPECT_GT(requests, 0);

        // Shown again, hidden and shown: no second lookup.
        icon.setVisible(false);
        icon.setVisible(true);
        icon.setParentItem(nullptr);
        icon.setParentItem(window.contentItem());
        QCoreApplication::processEvents();
        // A lookup of another row on the same loader, to let anything that
        // was started wrongly run as well.
        SiteFavicon other(window.contentItem());
        // This item has its parent from the start, so the lookup can begin once the title and the
        // loader are set, and the spy has to be in place before that.
        QSignalSpy otherCompleted(&other, &SiteFavicon::fetchCompleted);
        other.setTitle(QString::fromStdString(c.site->url("/")));
        other.setLoader(&loader);
        ASSERT_TRUE(otherCompleted.wait(30000));
        EXPECT_EQ(completed.count(), 1);
        // The other row makes one full lookup, so the total is twice the first figure. A second
        // lookup by the first icon would have raised it further and also completed a second time.
        EXPECT_EQ(c.site->totalRequests(), 2 * requests) << "only the other row's lookup";
    }
}

} // namespace
} // namespace vesmara
