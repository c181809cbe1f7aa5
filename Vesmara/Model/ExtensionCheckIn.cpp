#include "ExtensionCheckIn.h"

#include "StoreKeys.h"

namespace vesmara {
namespace {

bool recent(ExtensionCheckIn::Date noted, ExtensionCheckIn::Date now) {
    // A time in the future (a clock set back) counts as stale.
    return noted <= now && now - noted < ExtensionCheckIn::interval;
}

} // namespace

ExtensionCheckIn::ExtensionCheckIn(platform::KeyValueStore& standardDefaults, Clock clock)
    : defaults_(standardDefaults), clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })) {}

platform::StoreResult ExtensionCheckIn::note() {
    const Date now = clock_();
    if (known_ && recent(*known_, now)) return {};
    if (auto stored = defaults_.date(keys::extensionLastCheckIn); stored && recent(*stored, now)) {
        known_ = stored;
        return {};
    }
    if (auto written = defaults_.setDate(now, keys::extensionLastCheckIn); !written) return written;
    known_ = now;
    return defaults_.synchronize();
}

std::optional<ExtensionCheckIn::Date> ExtensionCheckIn::last() const { return defaults_.date(keys::extensionLastCheckIn); }

} // namespace vesmara
