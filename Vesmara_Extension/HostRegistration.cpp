#include "HostRegistration.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vesmara {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view usage =
    "usage: vesmara-extension --register [--browser chromium|chrome|firefox|all] [--user-data-dir DIR]\n"
    "       vesmara-extension --unregister [--browser chromium|chrome|firefox|all] [--user-data-dir DIR]\n"
    "\n"
    "Writes (or removes) the native-messaging host manifest that lets the Vesmara\n"
    "extension start this program. Without --browser, every supported browser.\n"
    "--user-data-dir names one Chromium or Chrome profile directory; the manifest\n"
    "then goes to DIR/NativeMessagingHosts.\n";

struct Target {
    Browser browser;
    fs::path directory;
    // For the folders registration makes: readable by the browser, and
    // private inside a profile of its own.
    mode_t folderMode = 0755;
};

struct UsageError {
    std::string reason;
};

std::optional<Browser> parseBrowser(std::string_view text) {
    if (text == "chromium") return Browser::chromium;
    if (text == "chrome") return Browser::chrome;
    if (text == "firefox") return Browser::firefox;
    return std::nullopt;
}

// Options after --register / --unregister: the browsers and where their
// manifests go. Throws UsageError.
std::vector<Target> parseTargets(const std::vector<std::string>& arguments, const UserDirectories& dirs,
                                 bool& wantsHelp) {
    std::optional<std::string> browserText, userDataDir;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        auto valueOf = [&](std::string_view option, std::optional<std::string>& slot) {
            if (slot) throw UsageError{std::string(option) + " given twice"};
            if (arg.size() > option.size() && arg.compare(0, option.size(), option) == 0 &&
                arg[option.size()] == '=') {
                slot = arg.substr(option.size() + 1);
            } else if (i + 1 < arguments.size()) {
                slot = arguments[++i];
            } else {
                throw UsageError{std::string(option) + " needs a value"};
            }
        };
        if (arg == "--help" || arg == "-h") {
            wantsHelp = true;
            return {};
        } else if (arg == "--browser" || arg.starts_with("--browser=")) {
            valueOf("--browser", browserText);
        } else if (arg == "--user-data-dir" || arg.starts_with("--user-data-dir=")) {
            valueOf("--user-data-dir", userDataDir);
        } else {
            throw UsageError{"unknown argument \"" + arg + "\""};
        }
    }

    std::vector<Browser> browsers;
    if (!browserText || *browserText == "all") {
        browsers = {Browser::chromium, Browser::chrome, Browser::firefox};
    } else if (auto browser = parseBrowser(*browserText)) {
        browsers = {*browser};
    } else {
        throw UsageError{"unknown browser \"" + *browserText + "\" (chromium, chrome, firefox or all)"};
    }

    std::vector<Target> targets;
    if (userDataDir) {
        if (userDataDir->empty()) throw UsageError{"--user-data-dir needs a directory"};
        // A profile directory belongs to one browser of the Chromium family.
        if (browserText && *browserText == "all")
            throw UsageError{"--user-data-dir names one Chromium or Chrome profile; use --browser chromium or chrome"};
        if (browserText && browsers.front() == Browser::firefox)
            throw UsageError{"--user-data-dir is for Chromium and Chrome profiles, not Firefox"};
        const Browser browser = browserText ? browsers.front() : Browser::chromium;
        std::error_code ec;
        fs::path dir = fs::absolute(*userDataDir, ec);
        if (ec) throw UsageError{"cannot use --user-data-dir \"" + *userDataDir + "\": " + ec.message()};
        targets.push_back({browser, dir.lexically_normal() / "NativeMessagingHosts", 0700});
        return targets;
    }
    for (Browser browser : browsers) {
        auto dir = userManifestDirectory(browser, dirs);
        if (!dir) throw UsageError{"HOME is not set, so the per-user manifest folders are unknown"};
        targets.push_back({browser, *dir});
    }
    return targets;
}

fs::path manifestFile(const Target& target) {
    return target.directory / (std::string(nativeHostName) + ".json");
}

// Makes the folders of `directory` that do not exist yet, each with exactly
// `mode` whatever the umask; folders that exist are left as they are.
bool makeFolders(const fs::path& directory, mode_t mode, std::ostream& err) {
    fs::path at;
    for (const fs::path& part : directory) {
        at /= part;
        if (::mkdir(at.c_str(), mode) != 0) {
            if (errno == EEXIST) continue;
            err << "vesmara-extension: cannot create " << at.string() << ": " << std::strerror(errno) << "\n";
            return false;
        }
        // The umask may have taken bits away. Set through a descriptor of the
        // folder just made, so nothing put in its place is changed instead.
        const int fd = ::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const bool set = fd >= 0 && ::fchmod(fd, mode) == 0;
        const int why = errno;
        if (fd >= 0) ::close(fd);
        if (!set) {
            err << "vesmara-extension: cannot set the permissions of " << at.string() << ": " << std::strerror(why)
                << "\n";
            return false;
        }
    }
    return true;
}

// Writes a new file of our own next to the final name (a name no one can
// have prepared: created exclusively, never through a link), then renames it
// over the final name, so a browser starting the host meanwhile never reads
// half a manifest and whatever was at that name (a link too) is replaced,
// never written through.
bool writeManifest(const Target& target, const fs::path& executable, std::ostream& err) {
    if (!makeFolders(target.directory, target.folderMode, err)) return false;
    const fs::path file = manifestFile(target);
    std::string temporary = file.string() + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        err << "vesmara-extension: cannot write in " << target.directory.string() << ": " << std::strerror(errno)
            << "\n";
        return false;
    }
    const std::string text = hostManifest(target.browser, executable);
    std::size_t done = 0;
    bool written = ::fchmod(fd, 0644) == 0;
    while (written && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
    int why = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        why = errno;
    }
    if (written && ::rename(temporary.c_str(), file.c_str()) != 0) {
        written = false;
        why = errno;
    }
    if (!written) {
        err << "vesmara-extension: cannot write " << file.string() << ": " << std::strerror(why) << "\n";
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string_view browserName(Browser browser) {
    switch (browser) {
    case Browser::chromium: return "Chromium";
    case Browser::chrome: return "Google Chrome";
    case Browser::firefox: return "Firefox";
    }
    return "";
}

std::string hostManifest(Browser browser, const fs::path& executable) {
    nlohmann::ordered_json manifest = {
        {"name", nativeHostName},
        {"description", "Vesmara: user agent and viewport settings for the browser extension"},
        {"path", executable.string()},
        {"type", "stdio"},
    };
    if (browser == Browser::firefox)
        manifest["allowed_extensions"] = {geckoExtensionId};
    else
        manifest["allowed_origins"] = {"chrome-extension://" + std::string(chromiumExtensionId) + "/"};
    return manifest.dump(2) + "\n";
}

UserDirectories UserDirectories::fromEnvironment() {
    UserDirectories dirs;
    if (const char* home = std::getenv("HOME"); home && *home) dirs.home = fs::path(home);
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        dirs.xdgConfigHome = fs::path(config);
    return dirs;
}

std::optional<fs::path> userManifestDirectory(Browser browser, const UserDirectories& dirs) {
    if (browser == Browser::firefox) {
        if (!dirs.home) return std::nullopt;
        return *dirs.home / ".mozilla" / "native-messaging-hosts";
    }
    std::optional<fs::path> config = dirs.xdgConfigHome;
    if (!config) {
        if (!dirs.home) return std::nullopt;
        config = *dirs.home / ".config";
    }
    return *config / (browser == Browser::chrome ? "google-chrome" : "chromium") / "NativeMessagingHosts";
}

bool isRegistrationCommand(std::string_view firstArgument) {
    return firstArgument == "--register" || firstArgument == "--unregister" || firstArgument == "--help" ||
           firstArgument == "-h";
}

int runRegistrationCommand(const std::vector<std::string>& arguments, const fs::path& executable,
                           const UserDirectories& dirs, std::ostream& out, std::ostream& err) {
    if (arguments.empty() || arguments.front() == "--help" || arguments.front() == "-h") {
        out << usage;
        return 0;
    }
    const bool registering = arguments.front() == "--register";
    std::vector<Target> targets;
    try {
        bool wantsHelp = false;
        targets = parseTargets(arguments, dirs, wantsHelp);
        if (wantsHelp) {
            out << usage;
            return 0;
        }
    } catch (const UsageError& error) {
        err << "vesmara-extension: " << error.reason << "\n\n" << usage;
        return 2;
    }

    int status = 0;
    for (const Target& target : targets) {
        const fs::path file = manifestFile(target);
        if (registering) {
            if (!writeManifest(target, executable, err)) {
                status = 1;
                continue;
            }
            out << "Registered " << nativeHostName << " for " << browserName(target.browser) << ": " << file.string()
                << "\n";
        } else {
            std::error_code ec;
            if (fs::remove(file, ec)) {
                out << "Removed " << file.string() << "\n";
            } else if (ec) {
                err << "vesmara-extension: cannot remove " << file.string() << ": " << ec.message() << "\n";
                status = 1;
            } else {
                out << "Not registered for " << browserName(target.browser) << " (no " << file.string() << ")\n";
            }
        }
    }
    return status;
}

bool callerAllowed(const std::vector<std::string_view>& arguments) {
    if (arguments.empty()) return true;  // started by hand or by a test
    // Chromium: our extension's origin, exactly as its manifest allows it.
    if (arguments.size() == 1)
        return arguments[0] == "chrome-extension://" + std::string(chromiumExtensionId) + "/";
    // Firefox: the absolute path of the manifest it read (ours by its file
    // name), then the add-on that asked.
    if (arguments.size() == 2) {
        // Built by appending: GCC 12 at -O3 warns of an overlapping copy
        // (-Wrestrict, a false positive) in "/" + std::string(...).
        std::string manifestName(1, '/');
        manifestName.append(nativeHostName).append(".json");
        return arguments[0].starts_with('/') && arguments[0].ends_with(manifestName) &&
               arguments[1] == geckoExtensionId;
    }
    return false;
}

} // namespace vesmara
