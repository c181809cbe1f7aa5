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

ExtensionCheckIn::ExtensionCheckIn(platform::KeyValueStore& standardDefaults, Clock clock)
    : defaults_(standardDefaults), clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })) {}

platform::StoreResult ExtensionCheckIn::note() {
    const Date now = clock_();
    if (known_ && isRecent(*known_, now)) return {};
    if (auto stored = defaults_.date(keys::extensionLastCheckIn); stored && isRecent(*stored, now)) {
        known_ = stored;
        return {};
    }
    if (auto written = defaults_.setDate(now, keys::extensionLastCheckIn); !written) return written;
    known_ = now;
    return defaults_.synchronize();
}

std::optional<ExtensionCheckIn::Date> ExtensionCheckIn::last() const { return defaults_.date(keys::extensionLastCheckIn); }

CheckInMark::CheckInMark(std::filesystem::path storeFile)
    : storeFile_(std::move(storeFile)), file_(storeFile_.parent_path() / "ExtensionCheckIn.mark") {}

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
