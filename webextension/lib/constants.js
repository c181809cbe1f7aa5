// Written from the C++ constants by webextension/WriteConstants.cmake: change
// them there. The test extension_constants holds this copy to them.

// The most site entries the extension takes (see README.md: measured in
// Chromium); those past it in the list are skipped, and the status says so.
// The app warns past the same number (kExtensionSiteLimit in
// Settings/SiteList.h).
export const MAX_SITES = 50000;
