#include "Model/JsonCoding.h"
#include "Views/SettingsViewState.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace vesmara {
namespace {

class SettingsViewStateTest : public ::testing::Test {
protected:
    test::TemporaryDirectory dir;
    std::unique_ptr<platform::KeyValueStore> store = test::openTemporaryStore(dir.path());
    SettingsViewState state{*store};

    // Lowers the flag so a test can see whether the next step raises it.
    void lowerFlag() { store->setBool(false, "ShouldExtensionUpdate"); }
    bool flagRaised() const { return store->boolean("ShouldExtensionUpdate"); }

    std::vector<std::string> domains() const {
        std::vector<std::string> result;
        for (const auto& s : state.siteSettings()) result.push_back(s.domain);
        return result;
    }

    void add(const std::string& domain, const std::string& userAgent = "UA",
             std::optional<Viewport> viewport = std::nullopt) {
        state.setShowingNewSiteSettingView(true);
        state.newSiteSettingDomain = domain;
        state.newSiteSettingUserAgent = userAgent;
        state.newSiteSettingViewport = viewport;
        state.newSiteSettingShouldSave = true;
        state.setShowingNewSiteSettingView(false);
    }
};

TEST_F(SettingsViewStateTest, EmptyStoreAndFirstAdd) {
    EXPECT_EQ(state.globalUserAgent(), "");
    EXPECT_EQ(state.globalViewport(), std::nullopt);
    EXPECT_TRUE(state.siteSettings().empty());
    add("example.com", "Agent/1.0", Viewport::mobile);
    EXPECT_EQ(store->string("SiteSettings"), R"([{"domain":"example.com","userAgent":"Agent\/1.0","viewport":"Mobile"}])");
    EXPECT_TRUE(flagRaised());
    EXPECT_EQ(state.newSiteSettingDomain, "") << "pending values reset after a commit";
    EXPECT_FALSE(state.newSiteSettingShouldSave);
}

TEST_F(SettingsViewStateTest, CancelledNewEntryKeepsItsValuesAndStoresNothing) {
    state.setShowingNewSiteSettingView(true);
    state.newSiteSettingDomain = "kept.example";
    state.newSiteSettingUserAgent = "typed";
    state.setShowingNewSiteSettingView(false);
    EXPECT_EQ(store->string("SiteSettings"), std::nullopt);
    EXPECT_FALSE(flagRaised());
    state.setShowingNewSiteSettingView(true);
    EXPECT_EQ(state.newSiteSettingDomain, "kept.example");
    EXPECT_EQ(state.newSiteSettingUserAgent, "typed");
}

TEST_F(SettingsViewStateTest, DuplicatesAreWholeTextCaseSensitive) {
    add("Example.com");
    EXPECT_TRUE(state.domainExists("Example.com"));
    EXPECT_FALSE(state.domainExists("example.com"));
    EXPECT_FALSE(state.domainExists("Example.com "));
    add("example.com");
    EXPECT_EQ(domains(), (std::vector<std::string>{"Example.com", "example.com"}));
}

TEST_F(SettingsViewStateTest, TwoEntriesWithOneDomain) {
    store->setString(R"([{"domain":"a","userAgent":"1"},{"domain":"b","userAgent":"2"},{"domain":"a","userAgent":"3"}])",
                     "SiteSettings");
    state.editSiteSetting(state.siteSettings()[2]);
    EXPECT_TRUE(state.isShowingEditSiteSettingView());
    state.editingSiteSettingUserAgent = "edited";
    state.editingSiteSettingShouldSave = true;
    state.setShowingEditSiteSettingView(false);
    auto sites = state.siteSettings();
    EXPECT_EQ(sites[0].userAgent, "edited") << "only the first entry with the domain is replaced";
    EXPECT_EQ(sites[2].userAgent, "3");

    state.deleteSiteSetting("a");
    EXPECT_EQ(domains(), std::vector<std::string>{"b"}) << "deleting removes both";
}

TEST_F(SettingsViewStateTest, DeletingAGoneDomainStillSavesAndFlags) {
    add("a");
    lowerFlag();
    const auto before = store->string("SiteSettings");
    state.deleteSiteSetting("gone");
    EXPECT_EQ(store->string("SiteSettings"), before);
    EXPECT_TRUE(flagRaised());
}

TEST_F(SettingsViewStateTest, EditCommitsInPlaceOrNotAtAll) {
    add("a");
    add("b");
    add("c");
    // Cancelled edit: nothing stored, fields kept.
    state.editSiteSetting(state.siteSettings()[1]);
    state.editingSiteSettingUserAgent = "changed";
    lowerFlag();
    state.setShowingEditSiteSettingView(false);
    EXPECT_EQ(state.siteSettings()[1].userAgent, "UA");
    EXPECT_FALSE(flagRaised());
    EXPECT_EQ(state.editingSiteSettingUserAgent, "changed");

    // Confirmed: replaced in place.
    state.editSiteSetting(state.siteSettings()[1]);
    state.editingSiteSettingViewport = Viewport::tablet;
    state.editingSiteSettingShouldSave = true;
    state.setShowingEditSiteSettingView(false);
    EXPECT_EQ(domains(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(state.siteSettings()[1].viewport, Viewport::tablet);
    EXPECT_TRUE(flagRaised());

    // The domain went away meanwhile (another writer): nothing is saved and
    // the fields stay.
    state.editSiteSetting(state.siteSettings()[2]);
    store->setString(R"([{"domain":"a","userAgent":"UA"}])", "SiteSettings");
    lowerFlag();
    state.editingSiteSettingShouldSave = true;
    state.setShowingEditSiteSettingView(false);
    EXPECT_EQ(domains(), std::vector<std::string>{"a"});
    EXPECT_FALSE(flagRaised());
    EXPECT_EQ(state.editingSiteSettingDomain, "c");
}

TEST_F(SettingsViewStateTest, UnreadableListShowsEmptyAndIsReplacedByTheNextAdd) {
    store->setString("{broken", "SiteSettings");
    EXPECT_TRUE(state.siteSettings().empty());
    EXPECT_EQ(store->string("SiteSettings"), "{broken") << "reading repairs nothing";
    add("new.example");
    EXPECT_EQ(domains(), std::vector<std::string>{"new.example"});
}

TEST_F(SettingsViewStateTest, GlobalValuesRaiseTheFlag) {
    for (const char* typed : {"M", "Mo", "Moz"}) {
        lowerFlag();
        state.setGlobalUserAgent(typed);
        EXPECT_TRUE(flagRaised()) << "every keystroke raises the flag: " << typed;
    }
    lowerFlag();
    state.setGlobalUserAgent("Moz");
    EXPECT_FALSE(flagRaised()) << "an unchanged value is no change";

    state.setGlobalViewport(Viewport::tablet);
    EXPECT_EQ(store->string("GlobalViewport"), "Tablet");
    for (auto none : {std::optional<Viewport>(), std::optional<Viewport>(Viewport::none)}) {
        lowerFlag();
        state.setGlobalViewport(none);
        EXPECT_EQ(store->string("GlobalViewport"), "");
        EXPECT_TRUE(flagRaised());
    }
    for (const char* stored : {"desktop", "Phone", ""}) {
        store->setString(stored, "GlobalViewport");
        EXPECT_EQ(state.globalViewport(), std::nullopt) << stored;
    }
    store->setString("Mobile", "GlobalViewport");
    EXPECT_EQ(state.globalViewport(), Viewport::mobile);
}

} // namespace
} // namespace vesmara
