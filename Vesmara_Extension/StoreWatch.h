#pragma once

// Watching the shared store for a raised update flag, so a long-lived
// connection hears of a change at once instead of asking every so often.

#include "NativeMessagingHost.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace vesmara {

// Watches the database's folder (inotify) for writes to the database and its
// write-ahead log, the two files every committed change passes through.
class StoreWatch final : public ChangeWatch {
public:
    // `raised` reads the update flag. Nothing when the folder cannot be
    // watched.
    static std::unique_ptr<StoreWatch> open(const std::filesystem::path& database, std::function<bool()> raised);
    ~StoreWatch() override;
    StoreWatch(const StoreWatch&) = delete;
    StoreWatch& operator=(const StoreWatch&) = delete;

    int descriptor() const override { return fd_; }
    bool written() override;
    bool raised() override { return raised_(); }

private:
    StoreWatch(int fd, std::string name, std::function<bool()> raised);

    int fd_;
    std::string name_;  // the database's file name
    std::function<bool()> raised_;
};

} // namespace vesmara
