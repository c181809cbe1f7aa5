#pragma once

#include "Platform/KeyValueStore.h"

#include <chrono>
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

} // namespace vesmara
