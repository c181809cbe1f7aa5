#include "ExtensionCheckIn.h"

#include "StoreKeys.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesmara {
namespace {

bool isRecent(ExtensionCheckIn::Date noted, ExtensionCheckIn::Date now) {
    // A time in the future (a clock set back) counts as stale.
    return noted <= now && now - noted < ExtensionCheckIn::interval;
}

ExtensionCheckIn::Date timeOf(const timespec& time) {
    return ExtensionCheckIn::Date(std::chrono::duration_cast<ExtensionCheckIn::Date::duration>(
        std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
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

bool checkInNeedsParent(const std::vector<std::string_view>& arguments) {
    return arguments.size() == 1 && arguments[0].starts_with("chrome-extension://");
}

std::optional<CheckInBrowser> checkInBrowserOf(const std::vector<std::string_view>& arguments,
                                               const std::filesystem::path& parentExecutable) {
    if (arguments.size() == 2) return CheckInBrowser::firefox;
    if (!checkInNeedsParent(arguments)) return std::nullopt;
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
    if (known_ && isRecent(*known_, now)) return {};
    // One read on the way that is taken most: a time this browser (or, for
    // a caller of no name, any browser) noted within the minute.
    if (auto stored = defaults_.date(key()); stored && isRecent(*stored, now)) {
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

CheckInMark::CheckInMark(std::filesystem::path storeFile, std::optional<CheckInBrowser> browser)
    : storeFile_(std::move(storeFile)),
      file_(storeFile_.parent_path() /
            (std::string(browser ? checkInKey(*browser) : keys::extensionLastCheckIn) + ".mark")) {}

bool CheckInMark::recent(Date now) const {
    struct stat mark {};
    if (::stat(file_.c_str(), &mark) != 0) return false;
    const auto setAt = timeOf(mark.st_ctim);
    if (!isRecent(timeOf(mark.st_mtim), now)) return false;
    // A store written after the mark was set may hold another time.
    for (const auto& file : {storeFile_.native(), storeFile_.native() + "-wal"}) {
        struct stat written {};
        if (::stat(file.c_str(), &written) != 0) {
            if (errno == ENOENT && file != storeFile_.native()) continue;
            return false;
        }
        if (timeOf(written.st_mtim) > setAt) return false;
    }
    return true;
}

bool CheckInMark::set(Date noted) const {
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const auto since = noted.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const timespec mtime{static_cast<time_t>(seconds.count()),
                         static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count())};
    // The access time is left; the change time becomes now.
    const timespec times[2] = {{0, UTIME_OMIT}, mtime};
    const bool done = ::futimens(fd, times) == 0;
    ::close(fd);
    return done;
}

} // namespace vesmara
