#pragma once

// Registration of vesmara-extension as the browsers' native-messaging host:
// the small JSON manifests that tell Chromium, Google Chrome and Firefox
// which program to start for our extension, and who may start it.

#include "ExtensionIdentity.h"

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmara {

// The name the extension connects to (chrome.runtime.connectNative).
inline constexpr std::string_view nativeHostName = "org.vesmara.vesmara";
// The Chromium extension's id: that of the key the build signs it with,
// whose public key it also writes into the manifest
// (packaging/ExtensionSigningKey.cmake).
inline constexpr std::string_view chromiumExtensionId = build::chromiumExtensionId;
// The Firefox add-on's id (browser_specific_settings.gecko.id).
inline constexpr std::string_view geckoExtensionId = "vesmara@vesmara.org";

enum class Browser { chromium, chrome, firefox };

std::string_view browserName(Browser browser);

// The manifest text for one browser: our host name, the program to start and
// the one extension allowed to start it.
std::string hostManifest(Browser browser, const std::filesystem::path& executable);

// What the process environment says about where per-user files live.
struct UserDirectories {
    std::optional<std::filesystem::path> home;           // $HOME
    std::optional<std::filesystem::path> xdgConfigHome;  // $XDG_CONFIG_HOME, only when absolute

    static UserDirectories fromEnvironment();
};

// Where a browser looks for this user's host manifests: Chromium under
// ~/.config/chromium, Chrome under ~/.config/google-chrome (both following
// XDG_CONFIG_HOME), Firefox under ~/.mozilla. Empty when HOME is unknown.
std::optional<std::filesystem::path> userManifestDirectory(Browser browser, const UserDirectories& dirs);

// True for the first arguments that select the registration commands
// instead of serving the browser.
bool isRegistrationCommand(std::string_view firstArgument);

// vesmara-extension --register|--unregister [--browser chromium|chrome|firefox|all]
//                   [--user-data-dir DIR]
// Returns the exit status: 0 done, 1 a file could not be written or removed,
// 2 a usage error (nothing is touched then).
int runRegistrationCommand(const std::vector<std::string>& arguments, const std::filesystem::path& executable,
                           const UserDirectories& dirs, std::ostream& out, std::ostream& err);

// The browser names its caller when it starts the host: Chromium passes the
// extension's origin ("chrome-extension://<id>/"), Firefox the absolute path
// of our manifest followed by the add-on id. Only those exact forms of our
// own ids are accepted (case-sensitive); with no arguments at all (started
// by hand) the host serves too. Anything else is refused.
bool callerAllowed(const std::vector<std::string_view>& arguments);

} // namespace vesmara
