#include "Views/SettingsViewState.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace vesmara {
namespace {

TEST(SettingsViewState, PendingValuesLastUntilASavedSheetCloses) {
    SiteSettingDraft draft;
    // Cancelled (or swiped away): the values wait for the next opening.
    draft.setShowing(true);
    draft.entry.domain = "kept.example";
    draft.entry.userAgent = "typed";
    draft.entry.viewport = Viewport::mobile;
    draft.setShowing(false);
    draft.setShowing(true);
    EXPECT_EQ(draft.entry.domain, "kept.example");
    EXPECT_EQ(draft.entry.userAgent, "typed");
    EXPECT_EQ(draft.entry.viewport, Viewport::mobile);

    // Saved: cleared once the sheet is gone.
    draft.shouldSave = true;
    EXPECT_EQ(draft.entry.domain, "kept.example") << "still shown while the sheet closes";
    draft.setShowing(false);
    EXPECT_EQ(draft.entry.domain, "");
    EXPECT_EQ(draft.entry.userAgent, "");
    EXPECT_EQ(draft.entry.viewport, std::nullopt);
    EXPECT_FALSE(draft.shouldSave);
}

TEST(SettingsViewState, EditingCopiesTheEntryAndClearsAfterASave) {
    SiteSettingDraft draft;
    draft.edit({"a.example", "UA", Viewport::tablet});
    EXPECT_TRUE(draft.isShowing());
    EXPECT_EQ(draft.originalDomain, "a.example");
    draft.entry.userAgent = "changed";
    EXPECT_EQ(draft.entry.userAgent, "changed");
    EXPECT_EQ(draft.entry.viewport, Viewport::tablet);

    draft.setShowing(false);
    EXPECT_EQ(draft.entry.domain, "a.example") << "closed without saving: fields kept";

    draft.edit({"b.example", "UA", std::nullopt});
    draft.shouldSave = true;
    draft.setShowing(false);
    EXPECT_EQ(draft.entry.domain, "");
    EXPECT_EQ(draft.originalDomain, "");
    EXPECT_FALSE(draft.shouldSave);
}

// The list's order is remembered in the app's own store; anything else
// stored there (an older or another version's word) reads as the order
// added.
TEST(SettingsViewState, TheSiteOrderIsRememberedAndUnknownTextReadsAsAdded) {
    test::TemporaryDirectory dir;
    auto store = test::openTemporaryStore(dir.path());
    SettingsViewState state(*store);
    EXPECT_EQ(state.siteOrder(), SiteOrder::added) << "nothing stored";
    ASSERT_TRUE(state.setSiteOrder(SiteOrder::domain).ok());
    EXPECT_EQ(SettingsViewState(*store).siteOrder(), SiteOrder::domain);
    for (const char* stored : {"Domain", "size", ""}) {
        ASSERT_TRUE(store->setString(stored, "SettingsView.SiteOrder").ok());
        EXPECT_EQ(state.siteOrder(), SiteOrder::added) << stored;
    }
}

} // namespace
} // namespace vesmara
