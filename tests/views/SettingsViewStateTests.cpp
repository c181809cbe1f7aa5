/*
 * Checks that a settings form's draft fields outlive the closing of its sheet unless a save was
 * requested. Two groups of fields, one for a new site and one for editing an existing site, follow
 * the same rule: the ShouldSave flag is set first, and the later switch of the showing state to
 * false does the clearing.
 */
#include "Views/SettingsViewState.h"

#include <gtest/gtest.h>

namespace vesmara {
namespace {

TEST(SettingsViewState, PendingValuesLastUntilASavedSheetCloses) {
    SettingsViewState state;
    // Cancelled (or swiped away): the values wait for the next opening.
    state.setShowingNewSiteSettingView(true);
    state.newSiteSettingDomain = "kept.example";
    state.newSiteSettingUserAgent = "typed";
    state.newSiteSettingViewport = Viewport::mobile;
    state.setShowingNewSiteSettingView(false);
    state.setShowingNewSiteSettingView(true);
    EXPECT_EQ(state.newSiteSetting().domain, "kept.example");
    EXPECT_EQ(state.newSiteSetting().userAgent, "typed");
    EXPECT_EQ(state.newSiteSetting().viewport, Viewport::mobile);

    // Saved: cleared once the sheet is gone.
    state.newSiteSettingShouldSave = true;
    // Raising the flag clears nothing by itself; the fields must survive until the next call
    // closes the sheet.
    EXPECT_EQ(state.newSiteSetting().domain, "kept.example") << "still shown while the sheet closes";
    state.setShowingNewSiteSettingView(false);
    EXPECT_EQ(state.newSiteSettingDomain, "");
    EXPECT_EQ(state.newSiteSettingUserAgent, "");
    EXPECT_EQ(state.newSiteSettingViewport, std::nullopt);
    // The flag resets too, otherwise the next cancelled sheet would lose its values.
    EXPECT_FALSE(state.newSiteSettingShouldSave);
}

TEST(SettingsViewState, EditingCopiesTheEntryAndClearsAfterASave) {
    SettingsViewState state;
    // This one call both fills the editing fields and opens the sheet.
    state.editSiteSetting({"a.example", "UA", Viewport::tablet});
    EXPECT_TRUE(state.isShowingEditSiteSettingView());
    state.editingSiteSettingUserAgent = "changed";
    EXPECT_EQ(state.editingSiteSetting().userAgent, "changed");
    EXPECT_EQ(state.editingSiteSetting().viewport, Viewport::tablet);

    state.setShowingEditSiteSettingView(false);
    EXPECT_EQ(state.editingSiteSettingDomain, "a.example") << "closed without saving: fields kept";

    // Opening another entry replaces the a.example values kept by the unsaved close.
    state.editSiteSetting({"b.example", "UA", std::nullopt});
    state.editingSiteSettingShouldSave = true;
    state.setShowingEditSiteSettingView(false);
    EXPECT_EQ(state.editingSiteSettingDomain, "");
    EXPECT_FALSE(state.editingSiteSettingShouldSave);
}

} // namespace
} // namespace vesmara
