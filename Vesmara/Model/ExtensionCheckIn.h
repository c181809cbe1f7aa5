#pragma once

#include "Platform/KeyValueStore.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace vesmara {

// The browsers Set Up names one by one.
enum class CheckInBrowser { chromium, chrome, firefox };

// The standard store's key for one browser's check-in
// ("ExtensionLastCheckIn.Chromium", ".Chrome", ".Firefox").
std::string_view checkInKey(CheckInBrowser browser);

// Which browser started the host, from what the browser passed (the
// arguments after the program's name, already accepted as our extension's)
// and the program of the host's parent process. Firefox names itself by its
// two arguments (our manifest's path and the add-on id). Chromium and
// Google Chrome pass the same origin, "chrome-extension://<id>/", and both
// start the host themselves, so their own program tells them apart: one
// named chromium or chromium-browser (or in a folder of that name) is
// Chromium, .../google/chrome*/chrome is Chrome. Any other parent (another
// browser of the family, or one that cannot be read) is none of the three,
// and so is a host started by hand.
std::optional<CheckInBrowser> checkInBrowserOf(const std::vector<std::string_view>& arguments,
                                               const std::filesystem::path& parentExecutable);
// Whether checkInBrowserOf needs the parent's program for these arguments
// (the origin of the Chromium family); the host reads it only then.
bool checkInNeedsParent(const std::vector<std::string_view>& arguments);

// When the native host last served the browser extension, kept in the app's
// standard store so that Set Up can say whether the extension has really
// reached Vesmara: "ExtensionLastCheckIn" for any browser, and for a browser
// the host could name also "ExtensionLastCheckIn.<browser>" (dates, written
// together). The host notes it at most once a minute, however often the
// extension asks.
class ExtensionCheckIn {
public:
    using Date = platform::KeyValueStore::Date;
    using Clock = std::function<Date()>;
    static constexpr std::chrono::seconds interval{60};

    // The app's standard store; the clock defaults to the system clock.
    explicit ExtensionCheckIn(platform::KeyValueStore& standardDefaults, Clock clock = {});
    // The same for check-ins of one browser (none: a caller the host could
    // not name, noted under the key for any browser alone).
    ExtensionCheckIn(platform::KeyValueStore& standardDefaults, std::optional<CheckInBrowser> browser,
                     Clock clock = {});

    // Notes that the extension was served now, unless a time less than a
    // minute old is already noted for this browser (by this process or
    // another). Looks at the store at most once a minute.
    [[nodiscard]] platform::StoreResult note();

    // The time last noted for any browser; nothing before the extension
    // ever checked in.
    std::optional<Date> last() const;
    // The time last noted for one browser.
    std::optional<Date> last(CheckInBrowser browser) const;

private:
    std::string_view key() const;

    platform::KeyValueStore& defaults_;
    std::optional<CheckInBrowser> browser_;
    Clock clock_;
    std::optional<Date> known_;
};

// The time last noted, also kept outside the store: the modification time of
// a file of its own beside the store's file. A host that the browser starts
// for one message tells a check-in less than a minute old by looking at the
// files, without opening the store. The mark counts only while the store's
// files are no newer than the mark's last setting: a store written since
// (another process, or the time changed in it) is asked again. A missing or
// unreadable file only means the store is asked.
class CheckInMark {
public:
    using Date = ExtensionCheckIn::Date;

    // The mark for the store whose database file is `storeFile`, of one
    // browser's check-in (each has its own), or of a caller of no name.
    explicit CheckInMark(std::filesystem::path storeFile, std::optional<CheckInBrowser> browser = std::nullopt);

    // Whether the mark holds a time less than ExtensionCheckIn::interval
    // before `now` (a time in the future counts as stale), set after the
    // store's files were last written.
    bool recent(Date now) const;
    // Sets the mark to `noted` (the time the store holds), making the file
    // when needed; false when it cannot be written.
    [[nodiscard]] bool set(Date noted) const;

private:
    std::filesystem::path storeFile_;
    std::filesystem::path file_;
};

} // namespace vesmara
