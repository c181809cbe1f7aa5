// The settings rules as every caller gets them (the app's screens and the
// command line go through the same service), and what a store that refuses
// or is shared with other writers does to them.

#include "Settings/SettingsService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <unistd.h>

namespace vesmara {
namespace {

using Status = SettingsResult::Status;

class SettingsServiceTest : public ::testing::Test {
protected:
    test::TemporaryDirectory dir;
    std::unique_ptr<platform::KeyValueStore> store = test::openTemporaryStore(dir.path());
    SettingsService settings{*store};

    void lowerFlag() { EXPECT_TRUE(store->setBool(false, "ShouldExtensionUpdate").ok()); }
    bool flagRaised() const { return store->boolean("ShouldExtensionUpdate"); }

    std::vector<std::string> domains() const {
        std::vector<std::string> result;
        for (const auto& s : settings.siteSettings()) result.push_back(s.domain);
        return result;
    }
    void add(const std::string& domain, const std::string& userAgent = "UA") {
        ASSERT_TRUE(settings.addSite({domain, userAgent, std::nullopt}).ok()) << domain;
    }
};

TEST_F(SettingsServiceTest, EmptyStoreAndFirstAdd) {
    EXPECT_EQ(settings.globalUserAgent(), "");
    EXPECT_EQ(settings.globalViewport(), std::nullopt);
    EXPECT_TRUE(settings.siteSettings().empty());
    EXPECT_TRUE(settings.addSite({"example.com", "Agent/1.0", Viewport::mobile}).ok());
    EXPECT_EQ(store->string("SiteSettings"), R"([{"domain":"example.com","userAgent":"Agent\/1.0","viewport":"Mobile"}])");
    EXPECT_TRUE(flagRaised());
}

TEST_F(SettingsServiceTest, RulesForNewEntries) {
    add("Example.com");
    struct Case {
        SiteSetting site;
        Status expected;
    };
    const Case cases[] = {
        {{"Example.com", "UA", {}}, Status::duplicateDomain},  // exactly as listed
        {{"example.com", "UA", {}}, Status::duplicateDomain},  // the same site in other letters
        {{"Example.com ", "UA", {}}, Status::duplicateDomain}, // or with a space
        {{"https://EXAMPLE.com/x", "UA", {}}, Status::duplicateDomain},  // or as an address
        {{"www.example.com", "UA", {}}, Status::ok},           // a name under it is a site of its own
        {{"", "UA", {}}, Status::emptyDomain},
        {{"new.example", "", {}}, Status::emptyUserAgent},
        {{" ", " ", {}}, Status::noSiteMatched},               // spaces fill the fields but name no site
        {{"foo bar!", "UA", {}}, Status::noSiteMatched},
        {{"\u3002com", "UA", {}}, Status::noSiteMatched},      // never a whole top-level domain
        {{"a.example\x1b[2J", "UA", {}}, Status::invalidDomain},  // an escape sequence
        {{"exa\tmple.org", "UA", {}}, Status::invalidDomain},  // a tab, though the browser would drop it
        {{"nl.example", "Agent/1.0\r\nX-Other: 1", {}}, Status::invalidUserAgent},
        {{"tab.example", "Agent\t1.0", {}}, Status::invalidUserAgent},
        {{"nul.example", std::string("Agent\0", 6), {}}, Status::invalidUserAgent},
        {{"utf8.example", "Agent/1.0 (caf\u00e9)", {}}, Status::ok},  // beyond ASCII is text
    };
    for (const auto& c : cases) {
        lowerFlag();
        const auto before = store->string("SiteSettings");
        const auto result = settings.addSite(c.site);
        EXPECT_EQ(result.status(), c.expected) << "\"" << c.site.domain << "\"";
        EXPECT_EQ(flagRaised(), c.expected == Status::ok) << c.site.domain;
        if (c.expected != Status::ok) {
            EXPECT_EQ(store->string("SiteSettings"), before) << "refused: nothing written";
        }
    }
    EXPECT_EQ(domains(), (std::vector<std::string>{"Example.com", "www.example.com", "utf8.example"}));
    const auto refused = settings.addSite({"nl.example", "a\nb", {}});
    EXPECT_EQ(refused.reason(), "a user agent is one line of text; this one holds a line break");
    EXPECT_EQ(settings.addSite({"a\x1b[2J", "UA", {}}).reason(),
              "a domain is one line of text; this one holds an escape character");
    EXPECT_EQ(settings.addSite({"foo bar!", "UA", {}}).reason(),
              "this matches no site (the text gives no host name for the browser to match)");
    EXPECT_TRUE(settings.domainExists("https://www.Example.com/")) << "by the site it names";
    EXPECT_FALSE(settings.domainExists("shop.example.com"));
    EXPECT_EQ(settings.updateSite({"Example.com", "a\nb", {}}).status(), Status::invalidUserAgent);
    EXPECT_EQ(settings.setGlobalUserAgent("a\rb").status(), Status::invalidUserAgent);
    EXPECT_EQ(settings.globalUserAgent(), "");
}

TEST_F(SettingsServiceTest, AListChangeSaysHowManyEntriesItHolds) {
    add("a.example");
    const auto second = settings.addSite({"b.example", "UA", std::nullopt});
    EXPECT_EQ(second.siteCount(), 2u);
    EXPECT_EQ(settings.removeSite("a.example").siteCount(), 1u);
    EXPECT_EQ(settings.setGlobalUserAgent("X").siteCount(), 0u) << "not a list change";
}

TEST_F(SettingsServiceTest, TwoEntriesWithOneDomain) {
    EXPECT_TRUE(store->setString(R"([{"domain":"a","userAgent":"1"},{"domain":"b","userAgent":"2"},{"domain":"a","userAgent":"3"}])",
                                 "SiteSettings")
                    .ok());
    EXPECT_TRUE(settings.updateSite({"a", "edited", Viewport::tablet}).ok());
    auto sites = settings.siteSettings();
    EXPECT_EQ(sites[0].userAgent, "edited") << "only the first entry with the domain is replaced";
    EXPECT_EQ(sites[0].viewport, Viewport::tablet);
    EXPECT_EQ(sites[2].userAgent, "3");

    EXPECT_TRUE(settings.removeSite("a").ok());
    EXPECT_EQ(domains(), std::vector<std::string>{"b"}) << "removing takes both";
}

// editSite changes the entry as its own transaction reads it: what another
// writer stored meanwhile is what the edit starts from, and whatever the
// edit or the rules refuse leaves the list and the flag as they were.
TEST_F(SettingsServiceTest, AnEntryIsEditedAsStored) {
    struct Case {
        const char* what;
        std::function<SettingsResult(SiteSetting&)> edit;
        Status status;
        SiteSetting stored;  // the first entry afterwards
    };
    const std::vector<Case> cases = {
        {"a viewport added keeps the stored user agent",
         [](SiteSetting& s) { s.viewport = Viewport::tablet; return SettingsResult(); }, Status::ok,
         {"a", "stored", Viewport::tablet}},
        {"the browser's own drops the user agent and viewport",
         [](SiteSetting& s) { s.own = true; s.viewport = Viewport::mobile; return SettingsResult(); }, Status::ok,
         {"a", "", std::nullopt, true}},
        {"the domain stays", [](SiteSetting& s) { s.domain = "other.example"; s.userAgent = "new"; return SettingsResult(); },
         Status::ok, {"a", "new", std::nullopt}},
        {"refused by the edit", [](SiteSetting& s) { s.userAgent = "lost"; return SettingsResult(Status::emptyUserAgent); },
         Status::emptyUserAgent, {"a", "stored", std::nullopt}},
        {"no user agent", [](SiteSetting& s) { s.userAgent.clear(); return SettingsResult(); }, Status::emptyUserAgent,
         {"a", "stored", std::nullopt}},
        {"a user agent of two lines", [](SiteSetting& s) { s.userAgent = "a\nb"; return SettingsResult(); },
         Status::invalidUserAgent, {"a", "stored", std::nullopt}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(store->setString(R"([{"domain":"a","userAgent":"old"},{"domain":"a","userAgent":"second"}])", "SiteSettings").ok());
        // Another writer's change, after the caller last read the list.
        ASSERT_TRUE(store->setString(R"([{"domain":"a","userAgent":"stored"},{"domain":"a","userAgent":"second"}])", "SiteSettings").ok());
        lowerFlag();
        EXPECT_EQ(settings.editSite("a", c.edit).status(), c.status) << c.what;
        const auto sites = settings.siteSettings();
        ASSERT_EQ(sites.size(), 2u) << c.what;
        EXPECT_EQ(sites[0].domain, c.stored.domain) << c.what;
        EXPECT_EQ(sites[0].userAgent, c.stored.userAgent) << c.what;
        EXPECT_EQ(sites[0].viewport, c.stored.viewport) << c.what;
        EXPECT_EQ(sites[0].own, c.stored.own) << c.what;
        EXPECT_EQ(sites[1].userAgent, "second") << c.what << ": only the first entry with the domain";
        EXPECT_EQ(flagRaised(), c.status == Status::ok) << c.what;
    }
    bool called = false;
    lowerFlag();
    EXPECT_EQ(settings.editSite("missing", [&](SiteSetting&) { called = true; return SettingsResult(); }).status(),
              Status::notFound);
    EXPECT_FALSE(called);
    EXPECT_FALSE(flagRaised());
}

TEST_F(SettingsServiceTest, AnEntryPutBackReturnsToItsPlace) {
    add("a");
    add("b");
    add("c");
    EXPECT_TRUE(settings.removeSite("b").ok());
    lowerFlag();
    EXPECT_TRUE(settings.insertSite({"b", "UA b", Viewport::mobile}, 1).ok());
    EXPECT_EQ(domains(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(settings.siteSettings()[1].viewport, Viewport::mobile);
    EXPECT_TRUE(flagRaised());

    EXPECT_TRUE(settings.insertSite({"z", "UA", {}}, 99).ok());
    EXPECT_EQ(domains().back(), "z") << "a position past the end appends";

    // Listed again meanwhile, an empty or a two-line user agent: the rules of adding.
    EXPECT_EQ(settings.insertSite({"a", "other", {}}, 0).status(), Status::duplicateDomain);
    EXPECT_EQ(settings.insertSite({"n", "", {}}, 0).status(), Status::emptyUserAgent);
    EXPECT_EQ(settings.insertSite({"n", "a\nb", {}}, 0).status(), Status::invalidUserAgent);
    EXPECT_EQ(domains(), (std::vector<std::string>{"a", "b", "c", "z"}));
}

// An edit may change the entry's domain, under the rules of adding; an
// edit that keeps it is not judged by them again.
TEST_F(SettingsServiceTest, AnEditMayChangeTheDomainUnderTheRulesOfAdding) {
    add("a.example");
    add("b.example");
    struct Case {
        const char* from;
        const char* to;
        Status expected;
    } cases[] = {
        {"a.example", "B.Example", Status::duplicateDomain},      // names b.example's site
        {"a.example", "https://b.example/", Status::duplicateDomain},
        {"a.example", "foo bar!", Status::noSiteMatched},
        {"a.example", "a\x1b.example", Status::invalidDomain},
        {"a.example", "", Status::emptyDomain},
        {"gone.example", "c.example", Status::notFound},
        {"a.example", "A.example", Status::ok},                   // its own site in other letters
        {"A.example", "c.example", Status::ok},
    };
    for (const auto& c : cases) {
        lowerFlag();
        const auto before = store->string("SiteSettings");
        EXPECT_EQ(settings.updateSite(c.from, {c.to, "edited", {}}).status(), c.expected) << c.from << " -> " << c.to;
        if (c.expected != Status::ok) {
            EXPECT_EQ(store->string("SiteSettings"), before) << c.to;
        }
    }
    EXPECT_EQ(domains(), (std::vector<std::string>{"c.example", "b.example"})) << "changed in place";
}

// A changed domain replaces the first entry with the old one, in its place,
// with what the edit gives: an entry of the browser's own stays one, with
// nothing else stored. A later entry that repeats the old domain (another
// writer's) stays, and names its site for the next change.
TEST_F(SettingsServiceTest, AChangedDomainReplacesTheFirstEntryInItsPlace) {
    ASSERT_TRUE(store
                    ->setString(R"([{"domain":"a","userAgent":"1","viewport":"Mobile"},)"
                                R"({"domain":"own.example","own":true,"userAgent":""},{"domain":"a","userAgent":"3"}])",
                                "SiteSettings")
                    .ok());
    EXPECT_TRUE(settings.updateSite("a", {"first.example", "1", Viewport::mobile}).ok());
    EXPECT_TRUE(settings.updateSite("own.example", {"own.example.org", "typed", Viewport::tablet, true}).ok());
    EXPECT_EQ(store->string("SiteSettings"), R"([{"domain":"first.example","userAgent":"1","viewport":"Mobile"},)"
                                             R"({"domain":"own.example.org","own":true,"userAgent":""},)"
                                             R"({"domain":"a","userAgent":"3"}])");
    EXPECT_EQ(settings.updateSite("first.example", {"A", "1", {}}).status(), Status::duplicateDomain);
}

// Lists an older version or another writer stored may break the rules:
// they read as they are, and changes of their other entries go through.
TEST_F(SettingsServiceTest, AStoredListThatBreaksTheRulesReadsAsItIs) {
    const std::string stored =
        R"([{"domain":"a.example","userAgent":"1"},{"domain":"A.example","userAgent":"2"},{"domain":"foo bar!","userAgent":"3"}])";
    ASSERT_TRUE(store->setString(stored, "SiteSettings").ok());
    EXPECT_EQ(domains(), (std::vector<std::string>{"a.example", "A.example", "foo bar!"}));
    EXPECT_EQ(store->string("SiteSettings"), stored) << "nothing is rewritten on reading";

    EXPECT_TRUE(settings.updateSite({"A.example", "edited", {}}).ok()) << "its domain kept as it is";
    EXPECT_TRUE(settings.updateSite({"foo bar!", "edited", {}}).ok());
    EXPECT_EQ(settings.addSite({"b.example", "4", {}}).status(), Status::ok);
    EXPECT_EQ(settings.addSite({"a.EXAMPLE", "5", {}}).status(), Status::duplicateDomain);

    // A removed entry put back is put back as it was.
    EXPECT_TRUE(settings.removeSite("foo bar!").ok());
    EXPECT_TRUE(settings.insertSite({"foo bar!", "edited", {}}, 2).ok());
    EXPECT_EQ(settings.insertSite({"foo bar!", "again", {}}, 0).status(), Status::duplicateDomain) << "the very text";
    EXPECT_EQ(domains(), (std::vector<std::string>{"a.example", "A.example", "foo bar!", "b.example"}));
}

TEST_F(SettingsServiceTest, EditsAndRemovalsOfDomainsNotListed) {
    add("a");
    lowerFlag();
    const auto before = store->string("SiteSettings");
    EXPECT_EQ(settings.updateSite({"gone", "UA", {}}).status(), Status::notFound);
    EXPECT_FALSE(flagRaised()) << "an edit of a gone entry writes nothing";
    EXPECT_EQ(settings.updateSite({"a", "", {}}).status(), Status::emptyUserAgent);

    EXPECT_EQ(settings.removeSite("gone").status(), Status::notFound);
    EXPECT_EQ(store->string("SiteSettings"), before);
    EXPECT_TRUE(flagRaised()) << "a removal rewrites the unchanged list and still tells the extension";
}

TEST_F(SettingsServiceTest, AnUnreadableListIsKeptBesideTheStoreBeforeTheNextChangeReplacesIt) {
    // One entry with a viewport nobody knows makes the whole list unreadable.
    const std::string stored = R"([{"domain":"a.example","userAgent":"A"},{"domain":"b","userAgent":"B","viewport":"Watch"}])";
    EXPECT_TRUE(store->setString(stored, "SiteSettings").ok());
    EXPECT_TRUE(settings.siteSettings().empty());
    EXPECT_EQ(settings.readableSiteSettings(), std::nullopt);
    EXPECT_EQ(store->string("SiteSettings"), stored) << "reading repairs nothing";

    const auto result = settings.addSite({"new.example", "UA", std::nullopt});
    ASSERT_TRUE(result.ok());
    ASSERT_FALSE(result.keptCopy().empty());
    EXPECT_EQ(result.keptCopy().parent_path(), store->location().parent_path()) << "beside the store";
    EXPECT_EQ(test::readFile(result.keptCopy()), stored);
    EXPECT_EQ(domains(), std::vector<std::string>{"new.example"});

    const auto next = settings.addSite({"other.example", "UA", std::nullopt});
    EXPECT_TRUE(next.keptCopy().empty()) << "told once: the list reads again";

    // With nowhere to keep a copy, nothing is replaced.
    EXPECT_TRUE(store->setString(stored, "SiteSettings").ok());
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::access(dir.path().c_str(), W_OK) != 0) {  // as root the folder stays writable
        EXPECT_EQ(settings.addSite({"x.example", "UA", std::nullopt}).status(), Status::storageError);
        EXPECT_EQ(store->string("SiteSettings"), stored);
    }
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
}

// A list stored as another type than text (by a newer version or another
// program) reads as nothing, not as an empty list, and every kind of change
// keeps it beside the store before replacing it.
TEST_F(SettingsServiceTest, AListOfAnotherTypeIsKeptBesideTheStoreBeforeAChangeReplacesIt) {
    const std::string list = R"([{"domain":"a.example","userAgent":"A"},{"domain":"b.example","userAgent":"B"}])";
    using Change = std::function<SettingsResult(SettingsService&)>;
    const struct {
        const char* type;  // SQL
        Change change;
        Status status;
    } cases[] = {
        {"'array'", [](SettingsService& s) { return s.addSite({"c.example", "C", std::nullopt}); }, Status::ok},
        {"'json'", [](SettingsService& s) { return s.insertSite({"c.example", "C", std::nullopt}, 0); }, Status::ok},
        {"'String'", [](SettingsService& s) { return s.removeSite("a.example"); }, Status::notFound},
        {"7", [](SettingsService& s) { return s.addSite({"c.example", "C", std::nullopt}); }, Status::ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::string literal = "'";
        literal += list;
        literal += "'";
        test::writeForeignRow(store->location(), "SiteSettings", c.type, literal);
        EXPECT_EQ(settings.readableSiteSettings(), std::nullopt);
        EXPECT_TRUE(settings.siteSettings().empty());
        EXPECT_FALSE(settings.domainExists("a.example"));

        const auto result = c.change(settings);
        EXPECT_EQ(result.status(), c.status);
        ASSERT_FALSE(result.keptCopy().empty());
        EXPECT_EQ(result.keptCopy().parent_path(), store->location().parent_path());
        EXPECT_EQ(test::readFile(result.keptCopy()), list);
        EXPECT_EQ(store->stored("SiteSettings")->type, "string");
        EXPECT_EQ(domains(), c.status == Status::ok ? std::vector<std::string>{"c.example"} : std::vector<std::string>{});
    }

    // With nowhere to keep a copy, nothing is replaced.
    test::writeForeignRow(store->location(), "SiteSettings", "'array'", "'[]'");
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::access(dir.path().c_str(), W_OK) != 0) {  // as root the folder stays writable
        EXPECT_EQ(settings.addSite({"x.example", "UA", std::nullopt}).status(), Status::storageError);
        EXPECT_EQ(store->stored("SiteSettings"), (platform::StoredValue{"array", "[]"}));
    }
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
}

TEST_F(SettingsServiceTest, GlobalValuesRaiseTheFlag) {
    for (const char* typed : {"M", "Mo", "Moz"}) {
        lowerFlag();
        EXPECT_TRUE(settings.setGlobalUserAgent(typed).ok());
        EXPECT_TRUE(flagRaised()) << "every keystroke raises the flag: " << typed;
    }
    lowerFlag();
    EXPECT_TRUE(settings.setGlobalUserAgent("Moz").ok());
    EXPECT_FALSE(flagRaised()) << "an unchanged value is no change";

    EXPECT_TRUE(settings.setGlobalViewport(Viewport::tablet).ok());
    EXPECT_EQ(store->string("GlobalViewport"), "Tablet");
    for (auto none : {std::optional<Viewport>(), std::optional<Viewport>(Viewport::none)}) {
        lowerFlag();
        EXPECT_TRUE(settings.setGlobalViewport(none).ok());
        EXPECT_EQ(store->string("GlobalViewport"), "");
        EXPECT_TRUE(flagRaised());
    }
    for (const char* stored : {"desktop", "Phone", ""}) {
        EXPECT_TRUE(store->setString(stored, "GlobalViewport").ok());
        EXPECT_EQ(settings.globalViewport(), std::nullopt) << stored;
    }
    EXPECT_TRUE(store->setString("Mobile", "GlobalViewport").ok());
    EXPECT_EQ(settings.globalViewport(), Viewport::mobile);
}

TEST_F(SettingsServiceTest, AStoreThatRefusesIsReportedAndChangesNothing) {
    add("kept.example");
    lowerFlag();
    test::RefusingStore refusing(*store, "database is locked");
    SettingsService failing(refusing);
    const SettingsResult results[] = {
        failing.addSite({"new.example", "UA", {}}),
        failing.updateSite({"kept.example", "changed", {}}),
        failing.removeSite("kept.example"),
        failing.setGlobalUserAgent("changed"),
        failing.setGlobalViewport(Viewport::mobile),
        failing.flagExtensionUpdate(),
        failing.setAutoRefresh(true),
    };
    for (const auto& result : results) {
        EXPECT_EQ(result.status(), Status::storageError);
        EXPECT_EQ(result.reason(), "database is locked");
    }
    EXPECT_EQ(domains(), std::vector<std::string>{"kept.example"});
    EXPECT_EQ(settings.globalUserAgent(), "");
    EXPECT_FALSE(settings.autoRefreshEnabled());
    EXPECT_FALSE(flagRaised());
}

TEST_F(SettingsServiceTest, EverySwitchOfAutomaticRefreshWritesBothKeys) {
    EXPECT_FALSE(settings.autoRefreshEnabled()) << "off while nothing is stored";
    EXPECT_FALSE(store->boolean("AutoRefreshEnabled"));
    // On, on again, off, off again: each one stores the choice and tells
    // the extension, also when the choice was already stored.
    for (bool enabled : {true, true, false, false}) {
        lowerFlag();
        EXPECT_TRUE(settings.setAutoRefresh(enabled).ok());
        EXPECT_EQ(settings.autoRefreshEnabled(), enabled);
        EXPECT_EQ(store->boolean("AutoRefreshEnabled"), enabled);
        EXPECT_TRUE(flagRaised()) << enabled;
    }
}

TEST_F(SettingsServiceTest, WritersOnOtherConnectionsLoseNothing) {
    // Two writers, each with its own connection to the same database (as
    // two processes have), add entries at the same time.
    constexpr int perWriter = 60;
    auto writer = [&](const std::string& prefix) {
        auto own = platform::openStoreAt(dir.path() / "defaults.sqlite3");
        ASSERT_TRUE(own.store) << own.error;
        SettingsService service(*own.store);
        for (int i = 0; i < perWriter; ++i)
            ASSERT_TRUE(service.addSite({prefix + std::to_string(i), "UA", {}}).ok());
    };
    std::thread a(writer, "a"), b(writer, "b");
    a.join();
    b.join();
    EXPECT_EQ(domains().size(), 2u * perWriter);
}

} // namespace
} // namespace vesmara
