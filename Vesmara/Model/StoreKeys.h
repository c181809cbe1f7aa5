#pragma once

#include <string_view>

// Every key the app and the native host use. The names are part of the shared
// store's format: never rename one.
namespace vesmara::keys {

// Shared store (app and host).
inline constexpr std::string_view userAgent = "UserAgent";
inline constexpr std::string_view globalViewport = "GlobalViewport";
inline constexpr std::string_view siteSettings = "SiteSettings";
// The per-container list (Firefox's containers), JSON text: see
// Settings/ContainerList.h.
inline constexpr std::string_view containerSettings = "ContainerSettings";
inline constexpr std::string_view shouldExtensionUpdate = "ShouldExtensionUpdate";
inline constexpr std::string_view autoRefreshEnabled = "AutoRefreshEnabled";
inline constexpr std::string_view extensionPresets = "ExtensionPresets";
inline constexpr std::string_view customPresets = "CustomPresets";
inline constexpr std::string_view hiddenBuiltInPresets = "HiddenBuiltInPresets";
inline constexpr std::string_view hiddenBuiltInPresetsInitialized = "HiddenBuiltInPresetsInitialized";
inline constexpr std::string_view builtInPresetOverrides = "BuiltInPresetOverrides";
inline constexpr std::string_view cachedUserAgentUpdates = "CachedUserAgentUpdates";
// Preset name (as in the data file) to the whole version the source reported
// for its accepted update ("150.0.7820.55"), kept beside the cache above.
inline constexpr std::string_view cachedFullVersions = "CachedFullVersions";
inline constexpr std::string_view lastPresetUpdateCheck = "LastPresetUpdateCheck";
// The version of the program that last changed the store (text, "0.1.0"):
// the first change of another version is preceded by a backup.
inline constexpr std::string_view lastWriterVersion = "LastWriterVersion";

// The app's standard store.
inline constexpr std::string_view reviewPrompted = "ReviewPrompted";
inline constexpr std::string_view launchCount = "LaunchCount";
// (The UI kit's tab navigator keeps its own key there, "Navigator.SelectedTab":
// Brevant/Navigator.h.)
// How the Settings tab orders its per-site list ("added" or "domain").
inline constexpr std::string_view settingsSiteOrder = "SettingsView.SiteOrder";
// When the native host last served the browser extension (a date; the host
// writes it into the app's standard store, see ExtensionCheckIn).
inline constexpr std::string_view extensionLastCheckIn = "ExtensionLastCheckIn";
// The same for each browser the host can name (written with the one above).
inline constexpr std::string_view extensionLastCheckInChromium = "ExtensionLastCheckIn.Chromium";
inline constexpr std::string_view extensionLastCheckInChrome = "ExtensionLastCheckIn.Chrome";
inline constexpr std::string_view extensionLastCheckInFirefox = "ExtensionLastCheckIn.Firefox";
// The app window's last frame (integers, logical pixels).
inline constexpr std::string_view windowX = "Window.X";
inline constexpr std::string_view windowY = "Window.Y";
inline constexpr std::string_view windowWidth = "Window.Width";
inline constexpr std::string_view windowHeight = "Window.Height";

} // namespace vesmara::keys
