#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmara::platform {

// What a change of the store came to: done, or the store's reason for not
// doing it. Callers must look at it: a change that did not reach the store
// is never to be reported as made.
class [[nodiscard]] StoreResult {
public:
    StoreResult() = default;
    static StoreResult failure(std::string reason) {
        StoreResult result;
        result.failed_ = true;
        result.reason_ = reason.empty() ? std::string("unknown error") : std::move(reason);
        return result;
    }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    // Empty when ok.
    const std::string& reason() const { return reason_; }

private:
    bool failed_ = false;
    std::string reason_;
};

// A key's row as stored, whatever wrote it: its type name ("string",
// "array", ... or any other text another program put there) and its value
// as text (a number as SQLite writes it, a blob's bytes, nothing for NULL).
struct StoredValue {
    std::string type;
    std::string text;

    bool operator==(const StoredValue&) const = default;
};

// A typed key-value settings store. Reads of an absent key, or of a key that
// holds a value of another type, give "nothing" (or false / 0); `stored`
// tells the two apart. Every single operation is atomic and may be called
// from any thread.
class KeyValueStore {
public:
    using Date = std::chrono::system_clock::time_point;

    virtual ~KeyValueStore() = default;

    // The key's row as it is, of any type; nothing when the key is absent.
    // For data that must not be lost unseen: a value of a type this program
    // does not read is still there, and can be kept before it is replaced.
    virtual std::optional<StoredValue> stored(std::string_view key) const = 0;
    virtual std::optional<std::string> string(std::string_view key) const = 0;
    virtual std::optional<std::vector<std::string>> stringArray(std::string_view key) const = 0;
    virtual bool boolean(std::string_view key) const = 0;
    virtual std::int64_t integer(std::string_view key) const = 0;
    virtual std::optional<Date> date(std::string_view key) const = 0;

    virtual StoreResult setString(std::string_view value, std::string_view key) = 0;
    virtual StoreResult setStringArray(const std::vector<std::string>& value, std::string_view key) = 0;
    virtual StoreResult setBool(bool value, std::string_view key) = 0;
    virtual StoreResult setInteger(std::int64_t value, std::string_view key) = 0;
    virtual StoreResult setDate(Date value, std::string_view key) = 0;
    virtual StoreResult remove(std::string_view key) = 0;
    // Writes a row back as `stored` gave it (its type and its value), for
    // putting back exactly what was there before a change, a value of a
    // type this program does not read included. This default writes the
    // five types through the setters above and refuses any other.
    virtual StoreResult restore(std::string_view key, const StoredValue& value);

    // Makes everything written so far durable on disk.
    virtual StoreResult synchronize() = 0;

    // Reads, changes and writes keys as one whole: `change` runs with every
    // other writer (in this process or another) kept out until it returns,
    // its reads see the store as it is at that moment, and its writes are
    // kept only when it returns ok (otherwise none of them is). Waits for a
    // writer that holds the store for at most the store's busy timeout.
    // `change` must not start another transaction.
    using Change = std::function<StoreResult(KeyValueStore& store)>;
    virtual StoreResult transaction(const Change& change) = 0;

    // Runs `reads` with the store held still: every read inside sees the
    // store as it was at one moment (what another writer commits meanwhile
    // shows after, never between two of them), and the reads share one look
    // at the store's files. `reads` only reads.
    virtual void readTogether(const std::function<void()>& reads) const { reads(); }

    // The file that holds the store, where there is one (empty otherwise).
    virtual std::filesystem::path location() const { return {}; }
};

// Result of opening a store: the store, or a message saying why it failed.
struct OpenedStore {
    std::unique_ptr<KeyValueStore> store;
    std::string error;
};

// The directory that holds every suite:
// ${XDG_CONFIG_HOME:-$HOME/.config}. Empty when neither is set.
std::filesystem::path settingsRoot();

// The database file of a suite: <settingsRoot>/<suite>/defaults.sqlite3.
std::filesystem::path suiteDatabasePath(std::string_view suiteName);

// How a store is opened; both see and make the same changes.
enum class StoreAccess {
    // Writable from the start (the app, the command line).
    readWrite,
    // For a short-lived process that mostly reads (the native host, started
    // for every browser message): a store that is already set up is read
    // over a read-only connection, which finds the write-ahead log and its
    // shared index as they are and leaves them so; the first change (or a
    // read only a writable connection can make) opens it for writing,
    // waiting for other writers as usual. A store that is not there yet is
    // made at once, as with readWrite. SQLite shares a file's log index
    // among the connections of one process: while a process reads a file
    // this way, it must not open another writable store on that file (that
    // one could not write).
    writeWhenNeeded,
};

// Opens (creating when needed) the SQLite store of a suite. The suite
// directory is created with mode 0700 and the database file with 0600.
OpenedStore openSuite(std::string_view suiteName, StoreAccess access = StoreAccess::readWrite);

// For a process that opens a store or two, reads a few keys and ends (the
// native host): SQLite takes its page cache page by page as needed instead
// of setting aside room for 20 pages per connection, which a short process
// pays for in memory it touches once. Call it first in `main`, before any
// store is opened; later calls change nothing.
void preferSmallStoreFootprint();

// Opens (creating when needed) a store at an explicit database path.
OpenedStore openStoreAt(const std::filesystem::path& databaseFile, StoreAccess access = StoreAccess::readWrite);

} // namespace vesmara::platform
