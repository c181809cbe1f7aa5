#include "StoreWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace vesmara {

std::unique_ptr<StoreWatch> StoreWatch::open(const std::filesystem::path& database, std::function<bool()> raised,
                                             std::function<std::uint64_t()> stamp) {
    if (database.empty() || !raised || !stamp) return nullptr;
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return nullptr;
    // The folder rather than the files: the log comes and goes with the
    // connections, and its first write after a restart must count too.
    const auto folder = database.parent_path().empty() ? std::filesystem::path(".") : database.parent_path();
    if (::inotify_add_watch(fd, folder.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO) < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<StoreWatch>(
        new StoreWatch(fd, database.filename().string(), std::move(raised), std::move(stamp)));
}

// The first look is taken once the folder is watched: a change after it is
// seen by a later one.
StoreWatch::StoreWatch(int fd, std::string name, std::function<bool()> raised, std::function<std::uint64_t()> stamp)
    : fd_(fd), name_(std::move(name)), raised_(std::move(raised)), stamp_(std::move(stamp)), seen_(stamp_()) {}

ChangeWatch::Look StoreWatch::look() {
    const auto now = stamp_();
    const bool changed = now != seen_;
    seen_ = now;
    return {raised_(), changed};
}

StoreWatch::~StoreWatch() { ::close(fd_); }

bool StoreWatch::written() {
    bool written = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // all taken in (EAGAIN)
        for (std::size_t at = 0; at + sizeof(inotify_event) <= static_cast<std::size_t>(got);) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const std::string_view name(buffer + at + sizeof event, ::strnlen(buffer + at + sizeof event, event.len));
            // Events were lost: anything may have changed.
            if (event.mask & IN_Q_OVERFLOW) written = true;
            if (name == name_ || (name.size() == name_.size() + 4 && name.starts_with(name_) && name.ends_with("-wal")))
                written = true;
            at += sizeof event + event.len;
        }
    }
    return written;
}

} // namespace vesmara
