#include "ExtensionCheckIn.h"

#include "StoreKeys.h"

namespace vesmara {
namespace {

bool recent(ExtensionCheckIn::Date noted, ExtensionCheckIn::Date now) {
    // A time in the future (a clock set back) counts as stale.
    return noted <= now && now - noted < ExtensionCheckIn::interval;
}

} // namespace

std::string_view checkInKey(CheckInBrowser browser) {
    switch (browser) {
    case CheckInBrowser::chromium: return keys::extensionLastCheckInChromium;
    case CheckInBrowser::chrome: return keys::extensionLastCheckInChrome;
    case CheckInBrowser::firefox: return keys::extensionLastCheckInFirefox;
    }
    return keys::extensionLastCheckIn;
}

std::optional<CheckInBrowser> checkInBrowserOf(const std::vector<std::string_view>& arguments,
                                               const std::filesystem::path& parentExecutable) {
    if (arguments.size() == 2) return CheckInBrowser::firefox;
    if (arguments.size() != 1 || !arguments[0].starts_with("chrome-extension://")) return std::nullopt;
    // A program replaced while it runs (an upgrade) reads as "<path> (deleted)".
    std::string text = parentExecutable.string();
    if (constexpr std::string_view deleted = " (deleted)"; text.ends_with(deleted))
        text.resize(text.size() - deleted.size());
    const std::filesystem::path program(text);
    if (!program.is_absolute()) return std::nullopt;
    const std::string name = program.filename().string();
    const std::string folder = program.parent_path().filename().string();
    if (name == "chromium" || name == "chromium-browser" || folder == "chromium" || folder == "chromium-browser")
        return CheckInBrowser::chromium;
    if (name == "chrome" && folder.starts_with("chrome") && program.parent_path().parent_path().filename() == "google")
        return CheckInBrowser::chrome;
    return std::nullopt;
}

ExtensionCheckIn::ExtensionCheckIn(platform::KeyValueStore& standardDefaults, Clock clock)
    : ExtensionCheckIn(standardDefaults, std::nullopt, std::move(clock)) {}

ExtensionCheckIn::ExtensionCheckIn(platform::KeyValueStore& standardDefaults, std::optional<CheckInBrowser> browser,
                                   Clock clock)
    : defaults_(standardDefaults), browser_(browser),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })) {}

std::string_view ExtensionCheckIn::key() const { return browser_ ? checkInKey(*browser_) : keys::extensionLastCheckIn; }

platform::StoreResult ExtensionCheckIn::note() {
    const Date now = clock_();
    if (known_ && recent(*known_, now)) return {};
    // One read on the way that is taken most: a time this browser (or, for
    // a caller of no name, any browser) noted within the minute.
    if (auto stored = defaults_.date(key()); stored && recent(*stored, now)) {
        known_ = stored;
        return {};
    }
    // The key for any browser is written with the browser's own, so that
    // what read it before still finds the latest check-in.
    auto written = browser_ ? defaults_.transaction([&](platform::KeyValueStore& store) {
        if (auto one = store.setDate(now, checkInKey(*browser_)); !one) return one;
        return store.setDate(now, keys::extensionLastCheckIn);
    })
                            : defaults_.setDate(now, keys::extensionLastCheckIn);
    if (!written) return written;
    known_ = now;
    return defaults_.synchronize();
}

std::optional<ExtensionCheckIn::Date> ExtensionCheckIn::last() const { return defaults_.date(keys::extensionLastCheckIn); }

std::optional<ExtensionCheckIn::Date> ExtensionCheckIn::last(CheckInBrowser browser) const {
    return defaults_.date(checkInKey(browser));
}

} // namespace vesmara
