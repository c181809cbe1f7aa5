// vesmara-extension: the native-messaging host the browser starts for the
// Vesmara extension. Messages arrive framed on standard input and replies
// leave framed on standard output; log lines go to standard error.
//
// Started by hand with --register or --unregister, it writes or removes the
// manifests that let the browsers start it (see HostRegistration.h).

#include "AutomaticUpdateStart.h"
#include "HostRegistration.h"
#include "Model/ExtensionCheckIn.h"
#include "Model/SharedDefaults.h"
#include "NativeMessagingHost.h"
#include "Platform/Bundle.h"
#include "Model/StoreKeys.h"
#include "SafariWebExtensionHandler.h"
#include "StoreWatch.h"
#include "Transfer/Backups.h"
#include "Transfer/SettingsFile.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using vesmara::writeAll;
using Arguments = std::vector<std::string_view>;

void report(const std::string& text) { writeAll(STDERR_FILENO, "vesmara-extension: " + text + "\n"); }

// Where this program lives, or an empty path when that cannot be read.
std::filesystem::path ownExecutable() {
    std::error_code ec;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : executable;
}

// --register / --unregister, started by hand. Streams only here: serving
// the browser stays free of their set-up.
int runRegistration(int argc, char** argv) {
    std::ostringstream out, err;
    std::error_code ec;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    int status = 1;
    if (ec)
        err << "vesmara-extension: cannot find out where this program lives: " << ec.message() << "\n";
    else
        status = vesmara::runRegistrationCommand(std::vector<std::string>(argv + 1, argv + argc), executable,
                                                 vesmara::UserDirectories::fromEnvironment(), out, err);
    writeAll(STDOUT_FILENO, out.str());
    writeAll(STDERR_FILENO, err.str());
    return status;
}

// The line that refuses a caller: what was named, each argument quoted and
// cut short.
std::string refusedCallerLine(const Arguments& arguments) {
    std::string line = "vesmara-extension: refusing a caller that is not the Vesmara extension:";
    for (std::string_view arg : arguments) {
        line += " \"";
        for (char c : arg.substr(0, 200)) line += static_cast<unsigned char>(c) < 0x20 || c == '"' ? '?' : c;
        line += arg.size() > 200 ? "...\"" : "\"";
    }
    return line + "\n";
}

// The check-in Set Up shows: when the host last served this browser, in the
// app's standard store. That store is opened after the first reply is out,
// and the host serves on without it when it cannot be opened. A check-in
// less than a minute old is told by a mark beside the store, so most starts
// never open the app's store; the mark is set as the host ends, once the
// app's store is closed and its files are as they stay.
class CheckIn {
public:
    explicit CheckIn(Arguments arguments)
        : arguments_(std::move(arguments)),
          standardFile_(vesmara::appStandardDefaultsFileForExtension(vesmara::platform::mainBundleIdentifier())) {}

    // After each reply to a message that named a function.
    void note() {
        if (!tried_) open();
        if (!checkIn_) return;
        if (auto noted = checkIn_->note(); !noted) report("cannot note the check-in: " + noted.reason());
    }

    // As the host ends.
    void finish() {
        if (!checkIn_ || !mark_) return;
        const auto last = browser_ ? checkIn_->last(*browser_) : checkIn_->last();
        checkIn_.reset();
        standard_.reset();
        if (last) (void)mark_->set(*last);  // without it the next start asks the store
    }

private:
    // Which browser this is, told by the arguments, and for Chromium and
    // Chrome (one origin) by the program that started us: one link read,
    // once per process.
    std::optional<vesmara::CheckInBrowser> whichBrowser() const {
        std::filesystem::path parent;
        if (vesmara::checkInNeedsParent(arguments_)) {
            std::error_code ec;
            parent = std::filesystem::read_symlink("/proc/" + std::to_string(::getppid()) + "/exe", ec);
            if (ec) parent.clear();
        }
        return vesmara::checkInBrowserOf(arguments_, parent);
    }

    void open() {
        tried_ = true;
        browser_ = whichBrowser();
        mark_.emplace(standardFile_, browser_);
        if (mark_->recent(std::chrono::system_clock::now())) return;
        auto opened = vesmara::openAppStandardDefaultsForExtension(vesmara::platform::mainBundleIdentifier());
        if (!opened.store) return report("cannot note the check-in: " + opened.error);
        standard_ = std::move(opened.store);
        checkIn_ = std::make_unique<vesmara::ExtensionCheckIn>(*standard_, browser_);
    }

    Arguments arguments_;
    std::filesystem::path standardFile_;
    bool tried_ = false;
    std::optional<vesmara::CheckInBrowser> browser_;
    std::optional<vesmara::CheckInMark> mark_;
    std::unique_ptr<vesmara::platform::KeyValueStore> standard_;
    std::unique_ptr<vesmara::ExtensionCheckIn> checkIn_;
};

// The day's automatic preset update, in a process of its own, when one is
// due: looked at once per host, after the first reply is out.
void startAutomaticUpdate(vesmara::platform::KeyValueStore& store) {
    const auto findCommandLine = [] {
        const auto executable = ownExecutable();
        return executable.empty() ? executable : vesmara::commandLineNear(executable.parent_path());
    };
    std::string why;
    if (!vesmara::startAutomaticUpdateIfDue(store, findCommandLine, why))
        report("cannot start the automatic update: " + why);
}

// The watch a long-lived connection asks for reads the handler's store.
// VESMARA_EXTENSION_WATCH=off stands for a system where it cannot be set up
// (for tests of the extension's fallback).
std::unique_ptr<vesmara::ChangeWatch> openWatch(vesmara::platform::KeyValueStore& store) {
    const char* setting = std::getenv("VESMARA_EXTENSION_WATCH");
    if (setting && std::string_view(setting) == "off") return nullptr;
    return vesmara::StoreWatch::open(
        store.location(), [&store] { return store.boolean(vesmara::keys::shouldExtensionUpdate); },
        [&store] { return vesmara::settingsStamp(store); });
}

// The handler over the shared store, made on the first message; nothing
// (and the reason reported) when the store cannot be opened. `store` is
// then the handler's store, for what runs beside it.
std::unique_ptr<vesmara::SafariWebExtensionHandler> openHandler(vesmara::platform::KeyValueStore*& store) {
    auto opened = vesmara::SharedDefaults::openForExtension(vesmara::platform::mainBundleIdentifier());
    if (!opened.store) {
        writeAll(STDERR_FILENO, "vesmara-extension: " + opened.error + "\n");
        return nullptr;
    }
    // The first change a new version makes is preceded by a backup.
    auto versioned = std::make_unique<vesmara::VersionBackupStore>(std::move(opened.store), vesmara::programVersion());
    auto* shared = versioned.get();
    store = shared;
    return std::make_unique<vesmara::SafariWebExtensionHandler>(
        std::move(versioned), [](std::string_view line) { writeAll(STDERR_FILENO, line); },
        [shared] { return openWatch(*shared); });
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && vesmara::isRegistrationCommand(argv[1])) return runRegistration(argc, argv);

    // The browser already checks the manifest's allowed callers; refuse
    // anything else all the same.
    const Arguments arguments(argv + 1, argv + argc);
    if (!vesmara::callerAllowed(arguments)) {
        writeAll(STDERR_FILENO, refusedCallerLine(arguments));
        return 1;
    }

    // The browser starts the host for every one-shot message.
    vesmara::platform::preferSmallStoreFootprint();
    // A browser that goes away closes our output: end quietly on EPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    vesmara::platform::KeyValueStore* store = nullptr;  // the handler's, once made
    CheckIn checkIn(arguments);
    bool automaticLooked = false;
    const int status = vesmara::runNativeMessagingHost(
        STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, [&store] { return openHandler(store); }, {},
        [&] {
            if (!automaticLooked && store) {
                automaticLooked = true;
                startAutomaticUpdate(*store);
            }
            checkIn.note();
        });
    checkIn.finish();
    return status;
}
