#pragma once

#include "Platform/KeyValueStore.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

namespace vesmara {

// When the native host last served the browser extension, kept in the app's
// standard store ("ExtensionLastCheckIn", a date) so that Set Up can say
// whether the extension has really reached Vesmara. The host notes it at
// most once a minute, however often the extension asks.
class ExtensionCheckIn {
public:
    using Date = platform::KeyValueStore::Date;
    using Clock = std::function<Date()>;
    static constexpr std::chrono::seconds interval{60};

    // The app's standard store; the clock defaults to the system clock.
    explicit ExtensionCheckIn(platform::KeyValueStore& standardDefaults, Clock clock = {});

    // Notes that the extension was served now, unless a time less than a
    // minute old is already noted (by this process or another). Looks at the
    // store at most once a minute.
    [[nodiscard]] platform::StoreResult note();

    // The time last noted; nothing before the extension ever checked in.
    std::optional<Date> last() const;

private:
    platform::KeyValueStore& defaults_;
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

    // The mark for the store whose database file is `storeFile`.
    explicit CheckInMark(std::filesystem::path storeFile);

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
