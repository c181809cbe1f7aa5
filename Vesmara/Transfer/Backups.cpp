/*
 * Keeps dated copies of the user's data beside the settings store and finds them again by file
 * name. takeBackup reads the data out of the store, compares it with the newest backup, writes a
 * new file when the two differ and then removes the oldest ones. Listing takes the time and the
 * reason from the name alone, so stamp and parseStamp must change together. VersionBackupStore
 * passes its setters, remove, restore and transaction through beforeChange, which must succeed
 * before the wrapped store is touched.
 */
#include "Backups.h"

#include "Model/StoreKeys.h"
#include "SettingsFile.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace vesmara {
namespace {

constexpr std::string_view kPrefix = "settings-backup-";
constexpr std::string_view kSuffix = ".json";
// "20261216T093000.123Z"
constexpr std::size_t kStampLength = 20;

// Each field has a fixed width, so parseStamp can check by position. 1500 ms after the epoch
// splits into second 1 and remainder 500, giving "19700101T000001.500Z".
std::string stamp(std::chrono::system_clock::time_point time) {
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const auto length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(milliseconds % 1000));
    return text;
}

std::optional<std::chrono::system_clock::time_point> parseStamp(std::string_view text) {
    // sscanf alone would accept shorter numbers and would not notice a missing Z, since it counts
    // conversions only. Length and separators are therefore checked first.
    if (text.size() != kStampLength || text[8] != 'T' || text[15] != '.' || text[19] != 'Z') return std::nullopt;
    std::tm utc{};
    int milliseconds = 0;
    // sscanf needs a terminated string, and the view points into the middle of a file name.
    const std::string copy(text);
    if (std::sscanf(copy.c_str(), "%4d%2d%2dT%2d%2d%2d.%3dZ", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                    &utc.tm_min, &utc.tm_sec, &milliseconds) != 7)
        return std::nullopt;
    // A tm counts years from 1900 and months from 0: 2026 becomes 126, December becomes 11.
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    const std::time_t seconds = timegm(&utc);
    if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds) + std::chrono::milliseconds(milliseconds);
}

// Compares against backupReasonWord, so the words stand in one place. A new reason must join this
// list too, or its backups read back without a reason.
std::optional<BackupReason> reasonFromWord(std::string_view word) {
    for (auto reason : {BackupReason::import, BackupReason::replace, BackupReason::restore, BackupReason::reset,
                        BackupReason::newVersion})
        if (backupReasonWord(reason) == word) return reason;
    return std::nullopt;
}

// A backup's file name, or nothing for any other file.
std::optional<Backup> backupNamed(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    // The shortest name is 16 + 20 + 2 + 5 = 43 characters, where the 2 are the dash after the
    // stamp and a reason of at least one letter. This also keeps the indexing below in range.
    if (name.size() < kPrefix.size() + kStampLength + 2 + kSuffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(kSuffix))
        return std::nullopt;
    const auto time = parseStamp(std::string_view(name).substr(kPrefix.size(), kStampLength));
    if (!time || name[kPrefix.size() + kStampLength] != '-') return std::nullopt;
    const auto wordStart = kPrefix.size() + kStampLength + 1;
    // For a name ending in "-reset.json" the length is 47 and the word starts at 37, so 47 - 37 -
    // 5 = 5 characters remain: "reset".
    const auto word = std::string_view(name).substr(wordStart, name.size() - wordStart - kSuffix.size());
    return Backup{path, *time, reasonFromWord(word)};
}

std::vector<Backup> backupsIn(const std::filesystem::path& folder) {
    std::vector<Backup> backups;
    std::error_code error;
    // The error_code forms do not throw for a folder that cannot be read; the list is then simply
    // empty.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // is_regular_file follows links, so a link to a file needs the second test to be left out.
        if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
        if (auto backup = backupNamed(it->path())) backups.push_back(std::move(*backup));
    }
    std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) {
        // The name settles equal times, so the order is the same on every call.
        return a.takenAt != b.takenAt ? a.takenAt > b.takenAt : a.name() > b.name();
    });
    return backups;
}

} // namespace

std::string_view backupReasonWord(BackupReason reason) {
    switch (reason) {
    case BackupReason::import: return "import";
    case BackupReason::replace: return "replace";
    case BackupReason::restore: return "restore";
    case BackupReason::reset: return "reset";
    case BackupReason::newVersion: return "version";
    }
    return "backup";
}

BackupResult takeBackup(const platform::KeyValueStore& store, BackupReason reason,
                        std::chrono::system_clock::time_point now) {
    BackupResult backup;
    const auto location = store.location();
    if (location.empty()) {
        backup.result = platform::StoreResult::failure("the settings store has no folder to keep a backup in");
        return backup;
    }
    const auto folder = location.parent_path();
    auto stored = readUserData(store);
    backup.unreadable = std::move(stored.unreadable);
    // The same data as the newest backup holds is not written again: a
    // reset pressed twice keeps the backup of what the first one removed
    // among the ten.
    const auto existing = backupsIn(folder);
    if (!existing.empty()) {
        const auto newest = readSettingsFileText(existing.front().path);
        // Stored rules are off because this only compares data: a store holding a value that
        // breaks them could otherwise never match its own backup. A newest file that does not read
        // or decode counts as different.
        const auto decoded = newest.text ? decodeSettingsFile(*newest.text, {.storedRules = false}) : DecodedSettingsFile{};
        // Both encodings get the same time, so "exportedAt" cannot make equal data look different.
        const std::chrono::system_clock::time_point sameTime;
        if (decoded.data && encodeSettingsFile(*decoded.data, sameTime) == encodeSettingsFile(stored.data, sameTime)) {
            backup.path = existing.front().path;
            return backup;
        }
    }
    const std::string text = encodeSettingsFile(stored.data, now);
    // A name of its own: a later millisecond when two come in the same one.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const auto path = folder / (std::string(kPrefix) + stamp(now + std::chrono::milliseconds(attempt)) + "-" +
                                    std::string(backupReasonWord(reason)) + std::string(kSuffix));
        auto written = writePrivateFileAtomically(path, text, false);
        // The name is taken, so the next attempt stamps one millisecond later: .123Z, then .124Z.
        if (written.exists) continue;
        if (!written.result) {
            backup.result = platform::StoreResult::failure("cannot write a backup: " + written.result.reason());
            return backup;
        }
        backup.path = path;
        break;
    }
    if (backup.path.empty()) {
        backup.result = platform::StoreResult::failure("cannot find a free name for a backup beside the store");
        return backup;
    }
    // The newest are kept (the one just written whatever the clock says).
    std::size_t kept = 1;
    // The list is newest first and the new file already counts as one. With 12 others, 9 are kept
    // and the last 3 removed.
    for (const auto& old : backupsIn(folder)) {
        if (old.path == backup.path) continue;
        if (kept < kKeptBackups) {
            ++kept;
            continue;
        }
        // A file that cannot be removed does not fail the backup, which is already written.
        std::error_code ignored;
        std::filesystem::remove(old.path, ignored);
    }
    return backup;
}

std::vector<Backup> listBackups(const platform::KeyValueStore& store) {
    const auto location = store.location();
    if (location.empty()) return {};
    return backupsIn(location.parent_path());
}

std::optional<Backup> findBackup(const platform::KeyValueStore& store, std::string_view name) {
    // Only the last part of a path counts, so a match is always a listed backup of this store's
    // folder.
    const auto wanted = std::filesystem::path(name).filename();
    for (auto& backup : listBackups(store))
        if (backup.path.filename() == wanted) return std::move(backup);
    return std::nullopt;
}

VersionBackupStore::VersionBackupStore(std::unique_ptr<platform::KeyValueStore> inner, std::string version)
    : inner_(std::move(inner)), version_(std::move(version)) {}

// The lock is held through the backup, so a second thread's change waits for it. checked_ is set
// only once everything succeeded.
platform::StoreResult VersionBackupStore::beforeChange() {
    const std::lock_guard lock(mutex_);
    if (checked_) return {};
    if (inner_->string(keys::lastWriterVersion) != version_) {
        if (holdsUserData(*inner_)) {
            if (auto backup = takeBackup(*inner_, BackupReason::newVersion); !backup.result)
                return platform::StoreResult::failure("before the first change of version " + version_ + ": " +
                                                      backup.result.reason());
        }
        // Noted after the backup, so a failed backup is tried again even in a later run. It goes
        // to inner_ because this class's own setString would come back here and wait for the mutex
        // already held.
        if (auto noted = inner_->setString(version_, keys::lastWriterVersion); !noted) return noted;
    }
    checked_ = true;
    return {};
}

platform::StoreResult VersionBackupStore::setString(std::string_view value, std::string_view key) {
    return changing([&] { return inner_->setString(value, key); });
}
platform::StoreResult VersionBackupStore::setStringArray(const std::vector<std::string>& value, std::string_view key) {
    return changing([&] { return inner_->setStringArray(value, key); });
}
platform::StoreResult VersionBackupStore::setBool(bool value, std::string_view key) {
    return changing([&] { return inner_->setBool(value, key); });
}
platform::StoreResult VersionBackupStore::setInteger(std::int64_t value, std::string_view key) {
    return changing([&] { return inner_->setInteger(value, key); });
}
platform::StoreResult VersionBackupStore::setDate(Date value, std::string_view key) {
    return changing([&] { return inner_->setDate(value, key); });
}
platform::StoreResult VersionBackupStore::remove(std::string_view key) {
    return changing([&] { return inner_->remove(key); });
}
platform::StoreResult VersionBackupStore::restore(std::string_view key, const platform::StoredValue& value) {
    return changing([&] { return inner_->restore(key, value); });
}
// One check covers the whole transaction, and the backup is made before it begins.
platform::StoreResult VersionBackupStore::transaction(const Change& change) {
    return changing([&] { return inner_->transaction(change); });
}

} // namespace vesmara
