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
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

using vesmara::writeAll;

int main(int argc, char** argv) {
    if (argc > 1 && vesmara::isRegistrationCommand(argv[1])) {
        // Streams only here: serving the browser stays free of their set-up.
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

    // The browser already checks the manifest's allowed callers; refuse
    // anything else all the same, and say what was named (each argument
    // quoted and cut short).
    if (!vesmara::callerAllowed(std::vector<std::string_view>(argv + 1, argv + argc))) {
        std::string line = "vesmara-extension: refusing a caller that is not the Vesmara extension:";
        for (int i = 1; i < argc; ++i) {
            std::string_view arg = argv[i];
            line += " \"";
            for (char c : arg.substr(0, 200)) line += static_cast<unsigned char>(c) < 0x20 || c == '"' ? '?' : c;
            line += arg.size() > 200 ? "...\"" : "\"";
        }
        writeAll(STDERR_FILENO, line + "\n");
        return 1;
    }

    // The browser starts the host for every one-shot message.
    vesmara::platform::preferSmallStoreFootprint();
    // A browser that goes away closes our output: end quietly on EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // The handler and its store are made on the first message (see
    // runNativeMessagingHost); without a store there is nothing to answer.
    // The app's standard store, where the host notes when it last served
    // the extension (for Set Up); opened after the first reply is out, and
    // the host serves on without it when it cannot be opened. A check-in
    // less than a minute old is told by a mark beside the shared store, so
    // most starts never open the app's store. The mark is set as the host
    // ends, once the app's store is closed and its files are as they stay.
    std::unique_ptr<vesmara::platform::KeyValueStore> standard;
    std::unique_ptr<vesmara::ExtensionCheckIn> checkIn;
    const auto standardFile = vesmara::appStandardDefaultsFileForExtension(vesmara::platform::mainBundleIdentifier());
    std::optional<vesmara::CheckInBrowser> browser;
    std::optional<vesmara::CheckInMark> mark;
    bool checkInTried = false;
    // Opened with the first message (below).
    vesmara::platform::KeyValueStore* store = nullptr;
    bool automaticLooked = false;
    auto noteCheckIn = [&] {
        // Once per host, after the reply is out: the day's automatic update,
        // in a process of its own, when one is due.
        if (!automaticLooked && store) {
            automaticLooked = true;
            std::error_code ec;
            const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
            std::string why;
            if (!vesmara::startAutomaticUpdateIfDue(
                    *store, ec ? std::filesystem::path() : vesmara::commandLineNear(executable.parent_path()), why))
                writeAll(STDERR_FILENO, "vesmara-extension: cannot start the automatic update: " + why + "\n");
        }
        if (!checkInTried) {
            // Which browser this is, for Set Up: told by the arguments, and
            // for Chromium and Chrome (one origin) by the program that
            // started us; one link read, once per process.
            std::error_code ec;
            const auto parent =
                std::filesystem::read_symlink("/proc/" + std::to_string(::getppid()) + "/exe", ec);
            browser = vesmara::checkInBrowserOf(std::vector<std::string_view>(argv + 1, argv + argc),
                                                ec ? std::filesystem::path() : parent);
            mark.emplace(standardFile, browser);
            if (mark->recent(std::chrono::system_clock::now())) {
                checkInTried = true;
                return;
            }
        }
        if (!checkInTried) {
            checkInTried = true;
            auto opened = vesmara::openAppStandardDefaultsForExtension(vesmara::platform::mainBundleIdentifier());
            if (!opened.store) {
                writeAll(STDERR_FILENO, "vesmara-extension: cannot note the check-in: " + opened.error + "\n");
                return;
            }
            standard = std::move(opened.store);
            checkIn = std::make_unique<vesmara::ExtensionCheckIn>(*standard, browser);
        }
        if (!checkIn) return;
        if (auto noted = checkIn->note(); !noted)
            writeAll(STDERR_FILENO, "vesmara-extension: cannot note the check-in: " + noted.reason() + "\n");
    };
    // The watch asked for by a long-lived connection reads the same store;
    // VESMARA_EXTENSION_WATCH=off stands for a system where it cannot be
    // set up (for tests of the extension's fallback).
    const int status = vesmara::runNativeMessagingHost(
        STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO,
        [&]() -> std::unique_ptr<vesmara::platform::ExtensionRequestHandling> {
            auto opened = vesmara::SharedDefaults::openForExtension(vesmara::platform::mainBundleIdentifier());
            if (!opened.store) {
                writeAll(STDERR_FILENO, "vesmara-extension: " + opened.error + "\n");
                return nullptr;
            }
            // The first change a new version makes is preceded by a backup.
            auto versioned = std::make_unique<vesmara::VersionBackupStore>(std::move(opened.store),
                                                                            vesmara::programVersion());
            store = versioned.get();
            return std::make_unique<vesmara::SafariWebExtensionHandler>(
                std::move(versioned), [](std::string_view line) { writeAll(STDERR_FILENO, line); }, noteCheckIn);
        },
        {},
        [&store]() -> std::unique_ptr<vesmara::ChangeWatch> {
            const char* setting = std::getenv("VESMARA_EXTENSION_WATCH");
            if (!store || (setting && std::string_view(setting) == "off")) return nullptr;
            return vesmara::StoreWatch::open(
                store->location(), [store] { return store->boolean(vesmara::keys::shouldExtensionUpdate); },
                [store] { return vesmara::settingsStamp(*store); });
        });
    if (checkIn && mark) {
        const auto last = browser ? checkIn->last(*browser) : checkIn->last();
        checkIn.reset();
        standard.reset();
        if (last) (void)mark->set(*last);  // without it the next start asks the store
    }
    return status;
}
