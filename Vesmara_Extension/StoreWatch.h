#pragma once

// Watching the shared store for a raised update flag or changed settings,
// so a long-lived connection hears of a change at once instead of asking
// every so often.

#include "NativeMessagingHost.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace vesmara {

// Watches the database's folder (inotify) for writes to the database and its
// write-ahead log, the two files every committed change passes through.
class StoreWatch final : public ChangeWatch {
public:
    // `raised` reads the update flag, `stamp` what the extension reads in
    // one value that changes with it (settingsStamp). Nothing when the
    // folder cannot be watched.
    static std::unique_ptr<StoreWatch> open(const std::filesystem::path& database, std::function<bool()> raised,
                                            std::function<std::uint64_t()> stamp);
    ~StoreWatch() override;
    StoreWatch(const StoreWatch&) = delete;
    StoreWatch& operator=(const StoreWatch&) = delete;

    int descriptor() const override { return fd_; }
    bool written() override;
    Look look() override;

private:
    StoreWatch(int fd, std::string name, std::function<bool()> raised, std::function<std::uint64_t()> stamp);

    int fd_;
    std::string name_;  // the database's file name
    std::function<bool()> raised_;
    std::function<std::uint64_t()> stamp_;
    std::uint64_t seen_;  // the stamp at the last look

};

} // namespace vesmara
