#pragma once

// Automatic backups of the user's data: a settings file (SettingsFile.h)
// written beside the store before a change that replaces much at once (an
// import, a replace or restore, the popup's reset) and before the first
// change a new program version makes. Each is
// "<store folder>/settings-backup-<UTC time>-<reason>.json" (mode 0600);
// the last kKeptBackups are kept, older ones removed.
//
// Plain C++: the native host links this.

#include "Platform/KeyValueStore.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmara {

inline constexpr std::size_t kKeptBackups = 10;

enum class BackupReason {
    import,      // before an import that merges
    replace,     // before an import that replaces everything
    restore,     // before a backup is put back
    reset,       // before the browser extension's popup resets the settings
    newVersion,  // before the first change a new program version makes
};
// The word in the file's name ("import", "replace", "restore", "reset", "version").
std::string_view backupReasonWord(BackupReason reason);

struct Backup {
    std::filesystem::path path;
    std::chrono::system_clock::time_point takenAt;
    std::optional<BackupReason> reason;  // none for a word this version does not know
    std::string name() const { return path.filename().string(); }
};

struct BackupResult {
    platform::StoreResult result;  // the reason when no backup could be written
    std::filesystem::path path;    // the new backup
    // Keys whose stored values do not read: not in the backup (they stay in
    // the store, and a change that replaces them keeps a copy beside it).
    std::vector<std::string> unreadable;
};

// Writes a backup of the store's user data now and removes all but the
// newest kKeptBackups. When the newest backup holds the same data already,
// that one is the backup (nothing is written). Fails (writing nothing)
// when the store has no folder or the file cannot be written.
BackupResult takeBackup(const platform::KeyValueStore& store, BackupReason reason,
                        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The backups beside the store, newest first.
std::vector<Backup> listBackups(const platform::KeyValueStore& store);
// The backup with this file name (or path) beside the store.
std::optional<Backup> findBackup(const platform::KeyValueStore& store, std::string_view name);

// A store that, before the first change this program version makes to it,
// backs up the user data (BackupReason::newVersion; nothing when there is
// none) and notes the version under "LastWriterVersion". A change whose
// backup cannot be written fails with the reason, and the next change
// tries again. Everything else goes straight to the store it wraps.
class VersionBackupStore final : public platform::KeyValueStore {
public:
    VersionBackupStore(std::unique_ptr<platform::KeyValueStore> inner, std::string version);

    platform::KeyValueStore& inner() { return *inner_; }

    std::optional<platform::StoredValue> stored(std::string_view key) const override { return inner_->stored(key); }
    std::optional<std::string> string(std::string_view key) const override { return inner_->string(key); }
    std::optional<std::vector<std::string>> stringArray(std::string_view key) const override {
        return inner_->stringArray(key);
    }
    bool boolean(std::string_view key) const override { return inner_->boolean(key); }
    std::int64_t integer(std::string_view key) const override { return inner_->integer(key); }
    std::optional<Date> date(std::string_view key) const override { return inner_->date(key); }

    platform::StoreResult setString(std::string_view value, std::string_view key) override;
    platform::StoreResult setStringArray(const std::vector<std::string>& value, std::string_view key) override;
    platform::StoreResult setBool(bool value, std::string_view key) override;
    platform::StoreResult setInteger(std::int64_t value, std::string_view key) override;
    platform::StoreResult setDate(Date value, std::string_view key) override;
    platform::StoreResult remove(std::string_view key) override;
    platform::StoreResult restore(std::string_view key, const platform::StoredValue& value) override;
    platform::StoreResult synchronize() override { return inner_->synchronize(); }
    platform::StoreResult transaction(const Change& change) override;
    void readTogether(const std::function<void()>& reads) const override { inner_->readTogether(reads); }
    std::filesystem::path location() const override { return inner_->location(); }

private:
    platform::StoreResult beforeChange();
    template <typename Change>
    platform::StoreResult changing(Change&& change) {
        if (auto checked = beforeChange(); !checked) return checked;
        return change();
    }

    std::unique_ptr<platform::KeyValueStore> inner_;
    std::string version_;
    std::mutex mutex_;
    bool checked_ = false;
};

} // namespace vesmara
