#include "Brevant/Navigator.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Raw values start at 1, so the 0 read for an absent key names no tab.
enum class Tab : int { settings = 1, presets = 2, more = 3 };
enum class Path : int { detail, editor, attributions };

} // namespace

template <>
struct brevant::CaseList<Tab> {
    static constexpr std::array allCases{Tab::settings, Tab::presets, Tab::more};
};
template <>
struct brevant::TabDefaults<Tab> {
    static constexpr Tab defaultTab = Tab::presets;
};
template <>
struct brevant::CaseList<Path> {
    static constexpr std::array allCases{Path::detail, Path::editor, Path::attributions};
};

namespace {

using TestNavigator = brevant::Navigator<Tab, Path>;
using Paths = std::vector<Path>;

static_assert(brevant::TabTypeProtocol<Tab>);
static_assert(brevant::ViewPathProtocol<Path>);
static_assert(!brevant::TabTypeProtocol<Path>, "a path type without a default tab is no tab type");

class NavigatorTest : public ::testing::Test {
protected:
    vesmara::test::TemporaryDirectory dir;
    std::unique_ptr<vesmara::platform::KeyValueStore> store = vesmara::test::openTemporaryStore(dir.path());
};

TEST_F(NavigatorTest, EmptyStoreSelectsTheDefaultTabAndASavedTabComesBack) {
    {
        TestNavigator navigator(*store);
        EXPECT_EQ(navigator.selectedTab(), Tab::presets);
        EXPECT_EQ(navigator.previouslySelectedTab(), Tab::presets);
        EXPECT_EQ(navigator.selectedTabKey(), "Navigator.SelectedTab");
        navigator.setSelectedTab(Tab::more);
        EXPECT_TRUE(navigator.saveSelectedTab().ok());
    }
    EXPECT_EQ(store->integer("Navigator.SelectedTab"), 3);
    TestNavigator next(*store);
    EXPECT_EQ(next.selectedTab(), Tab::more);
    EXPECT_EQ(next.previouslySelectedTab(), Tab::more);
}

TEST_F(NavigatorTest, UnsavedSelectionIsForgotten) {
    {
        TestNavigator navigator(*store);
        navigator.setSelectedTab(Tab::settings);
        EXPECT_TRUE(navigator.saveSelectedTab().ok());
        navigator.setSelectedTab(Tab::more);
    }
    EXPECT_EQ(TestNavigator(*store).selectedTab(), Tab::settings);
}

TEST_F(NavigatorTest, StoredValueThatIsNoTabFallsBackToTheDefault) {
    for (std::int64_t stored : {0, 4, -1, 99}) {
        EXPECT_TRUE(store->setInteger(stored, "Navigator.SelectedTab").ok());
        EXPECT_EQ(TestNavigator(*store).selectedTab(), Tab::presets) << stored;
    }
    EXPECT_TRUE(store->setString("2", "Navigator.SelectedTab").ok());  // not an integer: read as 0
    EXPECT_EQ(TestNavigator(*store).selectedTab(), Tab::presets);
}

TEST_F(NavigatorTest, StartsWithOneEmptyPathPerTab) {
    TestNavigator navigator(*store);
    ASSERT_EQ(navigator.tabPaths().size(), 3u);
    for (Tab tab : brevant::CaseList<Tab>::allCases) {
        ASSERT_TRUE(navigator.tabPaths().contains(tab));
        EXPECT_TRUE(navigator.path(tab).empty());
    }
}

TEST_F(NavigatorTest, PushAndPopToRootOnATab) {
    TestNavigator navigator(*store);
    navigator.push(Path::detail, Tab::presets);
    navigator.push(Path::editor, Tab::presets);
    EXPECT_EQ(navigator.path(Tab::presets), (Paths{Path::detail, Path::editor}));
    EXPECT_TRUE(navigator.path(Tab::more).empty());
    navigator.popToRoot(Tab::presets);
    EXPECT_TRUE(navigator.path(Tab::presets).empty());
}

TEST_F(NavigatorTest, WritingAPathReplacesTheWholeList) {
    TestNavigator navigator(*store);
    navigator.push(Path::detail, Tab::more);
    navigator.setPath(Tab::more, {Path::attributions, Path::editor});
    EXPECT_EQ(navigator.path(Tab::more), (Paths{Path::attributions, Path::editor}));
    navigator.setPath(Tab::more, {});
    EXPECT_TRUE(navigator.path(Tab::more).empty());
}

TEST_F(NavigatorTest, TabWithoutAnEntryIgnoresPushAndPopButWritingCreatesIt) {
    TestNavigator navigator(*store);
    navigator.setTabPaths({});
    navigator.push(Path::detail, Tab::settings);
    navigator.popToRoot(Tab::settings);
    EXPECT_TRUE(navigator.tabPaths().empty());
    EXPECT_TRUE(navigator.path(Tab::settings).empty());

    navigator.setPath(Tab::settings, {Path::detail});
    EXPECT_EQ(navigator.tabPaths().size(), 1u);
    navigator.push(Path::editor, Tab::settings);
    EXPECT_EQ(navigator.path(Tab::settings), (Paths{Path::detail, Path::editor}));
}

TEST_F(NavigatorTest, ObserversHearOfEveryChangeBeforeItHappens) {
    TestNavigator navigator(*store);
    std::vector<Tab> seenTabs;
    std::vector<std::size_t> seenDepths;
    const auto id = navigator.observe([&] {
        seenTabs.push_back(navigator.selectedTab());
        seenDepths.push_back(navigator.path(Tab::more).size());
    });

    navigator.setSelectedTab(Tab::more);      // sees the old tab
    navigator.push(Path::detail, Tab::more);  // sees the old depth 0
    navigator.popToRoot(Tab::more);           // sees depth 1
    navigator.setPreviouslySelectedTab(Tab::settings);
    navigator.push(Path::detail, Tab::settings);
    navigator.setTabPaths({});
    navigator.push(Path::detail, Tab::settings);  // no entry: no change, no notice
    EXPECT_TRUE(navigator.saveSelectedTab().ok());                  // not a published change
    EXPECT_EQ(seenTabs, (std::vector<Tab>{Tab::presets, Tab::more, Tab::more, Tab::more, Tab::more, Tab::more}));
    EXPECT_EQ(seenDepths, (std::vector<std::size_t>{0, 0, 1, 0, 0, 0}));

    navigator.removeObserver(id);
    navigator.setSelectedTab(Tab::settings);
    EXPECT_EQ(seenTabs.size(), 6u);
}

} // namespace
