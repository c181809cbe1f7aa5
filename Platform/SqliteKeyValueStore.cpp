// SQLite-backed settings store: one database per suite, one row per key.
//
// File format (read by other tools and by the other process, keep stable):
//   defaults(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)
// type is one of "string", "array" (JSON array of strings), "bool" (0/1),
// "integer", "date" (seconds since 1970 as a real).

#include "BoundedJson.h"
#include "KeyValueStore.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <span>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vesmara::platform {
namespace {

constexpr int kBusyTimeoutMs = 15000;

constexpr const char* kReadSql = "SELECT type, value FROM defaults WHERE key = ?1";

class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    // Takes over a statement prepared elsewhere.
    explicit Statement(sqlite3_stmt* prepared) : stmt_(prepared) {}
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

    void bindText(int index, std::string_view text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

struct Connection {
    sqlite3* db = nullptr;
    std::string error;
    // The store's read statement, where opening prepared it already.
    sqlite3_stmt* read = nullptr;
};
// The database's file and the names of its side files beside it.
constexpr const char* kStoreFileSuffixes[] = {"", "-journal", "-wal", "-shm"};

Connection openWritableConnection(const std::filesystem::path& databaseFile);
// `unchecked`: the names whose kind is still to be checked.
Connection openReadOnlyConnection(const std::filesystem::path& databaseFile,
                                  std::span<const char* const> unchecked = kStoreFileSuffixes);

class SqliteKeyValueStore final : public KeyValueStore {
public:
    // `writable` false: `db` is a read-only connection, replaced by a
    // writable one at the first change.
    SqliteKeyValueStore(Connection connection, std::filesystem::path file, bool writable)
        : db_(connection.db), file_(std::move(file)), writable_(writable) {
        if (connection.read) readStatement_ = std::make_unique<Statement>(connection.read);
    }
    ~SqliteKeyValueStore() override {
        readStatement_.reset();
        sqlite3_close_v2(db_);
    }
    SqliteKeyValueStore(const SqliteKeyValueStore&) = delete;
    SqliteKeyValueStore& operator=(const SqliteKeyValueStore&) = delete;

    std::optional<StoredValue> stored(std::string_view key) const override {
        std::optional<StoredValue> result;
        read(key, [&](std::string_view type, sqlite3_stmt* row) { result = StoredValue{std::string(type), columnText(row)}; });
        return result;
    }

    std::optional<std::string> string(std::string_view key) const override {
        std::optional<std::string> result;
        read(key, [&](std::string_view type, sqlite3_stmt* row) {
            if (type == "string") result = columnText(row);
        });
        return result;
    }

    std::optional<std::vector<std::string>> stringArray(std::string_view key) const override {
        std::optional<std::vector<std::string>> result;
        read(key, [&](std::string_view type, sqlite3_stmt* row) {
            if (type != "array") return;
            const auto json = parseBoundedJson(columnText(row));
            if (!json || !json->is_array()) return;
            std::vector<std::string> values;
            values.reserve(json->size());
            for (const auto& element : *json) {
                if (!element.is_string()) return;
                values.push_back(element.get<std::string>());
            }
            result = std::move(values);
        });
        return result;
    }

    bool boolean(std::string_view key) const override { return integerOf(key) != 0; }

    std::int64_t integer(std::string_view key) const override { return integerOf(key); }

    std::optional<Date> date(std::string_view key) const override {
        std::optional<Date> result;
        read(key, [&](std::string_view type, sqlite3_stmt* row) {
            if (type != "date") return;
            const double seconds = sqlite3_column_double(row, 1);
            result = Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)));
        });
        return result;
    }

    StoreResult setString(std::string_view value, std::string_view key) override {
        return write(key, "string", [&](Statement& s) { s.bindText(3, value); });
    }

    StoreResult setStringArray(const std::vector<std::string>& value, std::string_view key) override {
        const std::string text =
            nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return write(key, "array", [&](Statement& s) { s.bindText(3, text); });
    }

    StoreResult setBool(bool value, std::string_view key) override {
        return write(key, "bool", [&](Statement& s) { sqlite3_bind_int(s.get(), 3, value ? 1 : 0); });
    }

    StoreResult setInteger(std::int64_t value, std::string_view key) override {
        return write(key, "integer", [&](Statement& s) { sqlite3_bind_int64(s.get(), 3, value); });
    }

    StoreResult setDate(Date value, std::string_view key) override {
        const double seconds = std::chrono::duration<double>(value.time_since_epoch()).count();
        return write(key, "date", [&](Statement& s) { sqlite3_bind_double(s.get(), 3, seconds); });
    }

    StoreResult restore(std::string_view key, const StoredValue& value) override {
        // Numbers as numbers (the way the setters store them); any other
        // type with its text as it was read.
        if (value.type == "bool" || value.type == "integer") {
            const std::int64_t number = std::strtoll(value.text.c_str(), nullptr, 10);
            return write(key, value.type.c_str(), [&](Statement& s) { sqlite3_bind_int64(s.get(), 3, number); });
        }
        if (value.type == "date") {
            const double seconds = std::strtod(value.text.c_str(), nullptr);
            return write(key, "date", [&](Statement& s) { sqlite3_bind_double(s.get(), 3, seconds); });
        }
        return write(key, value.type.c_str(), [&](Statement& s) { s.bindText(3, value.text); });
    }

    StoreResult remove(std::string_view key) override {
        std::lock_guard lock(mutex_);
        if (auto writable = becomeWritable(); !writable) return writable;
        Statement s(db_, "DELETE FROM defaults WHERE key = ?1");
        if (!s) return failure();
        s.bindText(1, key);
        if (sqlite3_step(s.get()) != SQLITE_DONE) return failure();
        return {};
    }

    StoreResult synchronize() override {
        std::lock_guard lock(mutex_);
        // Every commit is already synced to the write-ahead log
        // (synchronous=FULL); folding the log into the main file keeps it
        // short. A busy reader in the other process only postpones that, and
        // inside a transaction there is nothing to fold yet.
        // A read-only connection has written nothing.
        if (!writable_) return {};
        if (!sqlite3_get_autocommit(db_)) return {};
        const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) return failure();
        return {};
    }

    std::filesystem::path location() const override { return file_; }

    void readTogether(const std::function<void()>& reads) const override {
        std::lock_guard lock(mutex_);
        // Inside a transaction the reads see one moment already.
        sqlite3* const reading = db_;
        const bool began = reading && sqlite3_get_autocommit(reading) &&
                           sqlite3_exec(reading, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        reads();
        // A read that had to open for writing has closed that connection.
        if (began && reading == db_) sqlite3_exec(reading, "COMMIT", nullptr, nullptr, nullptr);
    }

    StoreResult transaction(const Change& change) override {
        std::lock_guard lock(mutex_);
        if (auto writable = becomeWritable(); !writable) return writable;
        // IMMEDIATE takes the write lock at once (waiting up to the busy
        // timeout), so what the change reads cannot be changed by another
        // writer before its own writes land.
        if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return failure();
        StoreResult result = change(*this);
        if (result.ok()) {
            if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return result;
            result = failure();
        }
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return result;
    }

private:
    static std::string columnText(sqlite3_stmt* row) {
        const auto* text = sqlite3_column_text(row, 1);
        const int size = sqlite3_column_bytes(row, 1);
        return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                    : std::string();
    }

    // Reads share one prepared statement: the host answers most messages
    // with a handful of reads, and parsing the query each time would cost
    // more than the reads themselves.
    //
    // A read-only connection cannot always read where a writable one can:
    // it may not rebuild the log's shared index (for a log another process
    // left unchecked and no reader marked), nor roll back a journal a
    // crashed writer left. Such a read is made again on a writable
    // connection, which does what is needed.
    template <typename Fn>
    void read(std::string_view key, Fn&& onRow) const {
        std::lock_guard lock(mutex_);
        if (!readOnce(key, onRow) && !writable_ && becomeWritable().ok()) readOnce(key, onRow);
    }

    // False when the store could not be read (an absent key is read fine).
    template <typename Fn>
    bool readOnce(std::string_view key, Fn& onRow) const {
        if (!db_) return false;  // see becomeWritable
        if (!readStatement_) readStatement_ = std::make_unique<Statement>(db_, kReadSql);
        Statement& s = *readStatement_;
        if (!s) {
            readStatement_.reset();  // prepared again on the next read
            return false;
        }
        s.bindText(1, key);
        const int rc = sqlite3_step(s.get());
        if (rc == SQLITE_ROW) {
            // Another program may have written any type name, even none.
            const auto* type = sqlite3_column_text(s.get(), 0);
            const int size = sqlite3_column_bytes(s.get(), 0);
            onRow(type ? std::string_view(reinterpret_cast<const char*>(type), static_cast<std::size_t>(size))
                       : std::string_view(),
                  s.get());
        }
        sqlite3_reset(s.get());
        sqlite3_clear_bindings(s.get());
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }

    // Replaces a read-only connection by a writable one (called with the
    // lock held, outside any statement of the old connection).
    // The read-only connection goes first: SQLite shares one mapping of the
    // log index per file within a process, and one made read-only would
    // keep the new connection from writing.
    StoreResult becomeWritable() const {
        if (writable_) return {};
        readStatement_.reset();
        sqlite3_close_v2(db_);
        Connection opened = openWritableConnection(file_);
        if (!opened.db) {
            // Read on as before where that still works.
            const Connection reading = openReadOnlyConnection(file_);
            db_ = reading.db;
            if (reading.read) readStatement_ = std::make_unique<Statement>(reading.read);
            return StoreResult::failure(opened.error);
        }
        db_ = opened.db;
        writable_ = true;
        return {};
    }

    std::int64_t integerOf(std::string_view key) const {
        std::int64_t result = 0;
        read(key, [&](std::string_view type, sqlite3_stmt* row) {
            if (type == "integer" || type == "bool") result = sqlite3_column_int64(row, 1);
        });
        return result;
    }

    template <typename Bind>
    StoreResult write(std::string_view key, const char* type, Bind&& bind) {
        std::lock_guard lock(mutex_);
        if (auto writable = becomeWritable(); !writable) return writable;
        Statement s(db_,
                    "INSERT INTO defaults(key, type, value) VALUES(?1, ?2, ?3) "
                    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
        if (!s) return failure();
        s.bindText(1, key);
        sqlite3_bind_text(s.get(), 2, type, -1, SQLITE_STATIC);
        bind(s);
        if (sqlite3_step(s.get()) != SQLITE_DONE) return failure();
        return {};
    }

    // The connection's message for the call that just failed (called with
    // the lock held, so no other call can replace it).
    StoreResult failure() const { return StoreResult::failure(sqlite3_errmsg(db_)); }

    // Both change once, when a read-only connection gives way to a
    // writable one (also on a read that needs it).
    mutable sqlite3* db_;
    std::filesystem::path file_;
    mutable bool writable_;
    // One at a time on the connection: a transaction keeps the other
    // threads of this process out as well as the other processes.
    mutable std::recursive_mutex mutex_;
    mutable std::unique_ptr<Statement> readStatement_;
};

// A store that is the user's own but open to others (made by an older
// version, or by hand) is made private again: the settings and the sites
// the user set them for are nobody else's business.
void makePrivate(const std::filesystem::path& path, mode_t mode, uid_t user = ::geteuid()) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || info.st_uid != user || S_ISLNK(info.st_mode)) return;
    if ((info.st_mode & 077) != 0) ::chmod(path.c_str(), mode);
}

bool validSuiteName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

const char* fileKind(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

// SQLite opens the database and its side files with plain, blocking
// open() and read(): a named pipe there would hold the program (and the
// browser waiting for the host) until something writes into it, and a
// device would be read and written as if it were the store. Where there is
// anything at those names, it must be a regular file (a symbolic link
// counts as what it points to); otherwise the store is not opened at all.
// The text says what is in the way; empty when nothing is. `suffixes` are
// the names looked at (all of them unless the caller saw some already).
std::string specialFileInTheWay(const std::filesystem::path& databaseFile,
                                std::span<const char* const> suffixes = kStoreFileSuffixes) {
    for (const char* suffix : suffixes) {
        const std::string path = databaseFile.string() + suffix;
        struct stat info {};
        // Not there (or a link to nothing): SQLite makes a file.
        if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) continue;
        return path + " is " + std::string(fileKind(info.st_mode)) +
               ", not a regular file; move it out of the way";
    }
    return {};
}

// Makes the folder and the database file when missing, both private.
std::string prepareLocation(const std::filesystem::path& databaseFile) {
    const auto directory = databaseFile.parent_path();
    std::error_code ec;
    if (!directory.empty() && !std::filesystem::is_directory(directory, ec)) {
        std::filesystem::create_directories(directory.parent_path(), ec);
        if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
            return "cannot create " + directory.string() + ": " + std::strerror(errno);
    }
    // Create the file ourselves so it starts private; SQLite gives its
    // journal files the same mode as the database.
    // Without waiting: should a named pipe have taken the name meanwhile.
    const int fd = ::open(databaseFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) return "cannot open " + databaseFile.string() + ": " + std::strerror(errno);
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular)
        return "cannot open " + databaseFile.string() + ": it is " + fileKind(info.st_mode) + ", not a regular file";
    if (!directory.empty()) makePrivate(directory, 0700);
    makePrivate(databaseFile, 0600);
    // The log files follow the database: a reader of a store it could not
    // write (a read-only file) may have made them read-only as the database
    // was then; now that it can be written, they must be too.
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string path = databaseFile.string() + suffix;
        struct stat side {};
        if (::lstat(path.c_str(), &side) == 0 && S_ISREG(side.st_mode) && side.st_uid == ::geteuid() &&
            (side.st_mode & 0777) != 0600)
            ::chmod(path.c_str(), 0600);
    }
    return {};
}

// The connection's set-up: the write-ahead log, full syncs, the table.
constexpr const char* kSetUpSql =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA journal_size_limit=0; "
    "CREATE TABLE IF NOT EXISTS defaults("
    "key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)";

// Runs the set-up, waiting for other processes as long as any change
// waits. The busy timeout alone does not cover it: turning a new database
// to the write-ahead log needs the file to itself, and when two processes
// try that at the same moment SQLite answers "database is locked" at once
// to one of them rather than have each wait for the other. Every step of
// the set-up can be made again, so it is, after a short pause.
int setUp(sqlite3* db) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const int rc = sqlite3_exec(db, kSetUpSql, nullptr, nullptr, nullptr);
        if ((rc & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) return rc;
        std::this_thread::sleep_for(pause);
        pause = std::min(2 * pause, std::chrono::milliseconds(32));
    }
}

Connection openWritableConnection(const std::filesystem::path& databaseFile) {
    if (auto error = specialFileInTheWay(databaseFile); !error.empty()) return {nullptr, std::move(error)};
    if (auto error = prepareLocation(databaseFile); !error.empty()) return {nullptr, std::move(error)};
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(databaseFile.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return {nullptr, "cannot open " + databaseFile.string() + ": " + message};
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    // The native host opens the store once per browser message: keep the
    // write-ahead log and its index between processes instead of deleting
    // and recreating them at every close and open. The log is cut back to
    // nothing once checkpointed (journal_size_limit=0 below), so the next
    // process finds no frames to recover and its close has nothing to copy
    // back or sync.
    int persistWal = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persistWal);
    if (setUp(db) != SQLITE_OK) {
        std::string message = sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        return {nullptr, "cannot use " + databaseFile.string() + ": " + message};
    }
    return {db, {}};
}

// The path as a file: URI (everything but unreserved characters and
// slashes percent-encoded).
std::string fileUri(const std::filesystem::path& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : path.native()) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 0xf];
        }
    }
    return uri;
}

// A read-only connection over the URI's parameters, with the store's read
// prepared (which reads the schema and so tells a store that is ready from
// one that needs its table made, or is no database); none where that fails.
Connection openReading(const std::filesystem::path& databaseFile, const char* parameters) {
    sqlite3* db = nullptr;
    const std::string uri = fileUri(databaseFile) + parameters;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(db);
        return {};
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_stmt* read = nullptr;
    if (sqlite3_prepare_v2(db, kReadSql, -1, &read, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return {};
    }
    return {db, {}, read};
}

bool onReadOnlyFileSystem(const std::filesystem::path& file) {
    struct statvfs info {};
    return ::statvfs(file.c_str(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

bool absent(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// A read-only connection to a store that is already set up (its table
// readable), or none. It reads the log's shared index without writing it
// (readonly_shm): where no other process has the store open, SQLite reads
// the empty log in private memory instead of truncating the index file and
// rebuilding it, and its close checkpoints nothing. Other processes see
// nothing of it beyond a reader's locks.
//
// Such a connection needs the index file to be there. Where it is not
// (the store cannot be written, so no writer made it), a plain read-only
// connection makes it, where the folder can be written (a read-only store
// file). On a read-only file system neither can be: when the log is not
// there either, no writer has the store open (a writer makes both files)
// and none can start through this file system, so it is read as a file
// that does not change.
Connection openReadOnlyConnection(const std::filesystem::path& databaseFile, std::span<const char* const> unchecked) {
    if (auto error = specialFileInTheWay(databaseFile, unchecked); !error.empty()) return {nullptr, std::move(error)};
    if (Connection reading = openReading(databaseFile, "?readonly_shm=1"); reading.db) return reading;
    const bool withoutIndex = absent(databaseFile.string() + "-shm");
    if (!withoutIndex) return {};
    if (Connection reading = openReading(databaseFile, ""); reading.db) return reading;
    if (onReadOnlyFileSystem(databaseFile) && absent(databaseFile.string() + "-wal"))
        return openReading(databaseFile, "?immutable=1");
    return {};
}

// Whether the database and both log files are there, so that a read-only
// connection can read them as they are; the folder and files are made
// private on the way, as a writable open does.
bool readyForReading(const std::filesystem::path& databaseFile) {
    const uid_t user = ::geteuid();
    struct stat info {};
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string path = databaseFile.string() + suffix;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
        if (*suffix == '\0' && info.st_size == 0) return false;
        if (info.st_uid == user && (info.st_mode & 077) != 0) ::chmod(path.c_str(), 0600);
    }
    if (const auto directory = databaseFile.parent_path(); !directory.empty()) makePrivate(directory, 0700, user);
    return true;
}

// What readyForReading leaves to be checked: the journal's name (it found
// the database and both log files regular files, no links).
constexpr const char* kUncheckedWhenReady[] = {"-journal"};

} // namespace

StoreResult KeyValueStore::restore(std::string_view key, const StoredValue& value) {
    if (value.type == "string") return setString(value.text, key);
    if (value.type == "bool") return setBool(std::strtoll(value.text.c_str(), nullptr, 10) != 0, key);
    if (value.type == "integer") return setInteger(std::strtoll(value.text.c_str(), nullptr, 10), key);
    if (value.type == "date") {
        const std::chrono::duration<double> seconds(std::strtod(value.text.c_str(), nullptr));
        return setDate(Date(std::chrono::duration_cast<Date::duration>(seconds)), key);
    }
    if (value.type == "array") {
        const auto json = parseBoundedJson(value.text);
        std::vector<std::string> values;
        if (json && json->is_array())
            for (const auto& element : *json)
                if (element.is_string()) values.push_back(element.get<std::string>());
        return setStringArray(values, key);
    }
    return StoreResult::failure("this store cannot write a value of type \"" + value.type + "\"");
}

std::filesystem::path settingsRoot() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".config";
    return {};
}

std::filesystem::path suiteDatabasePath(std::string_view suiteName) {
    const auto root = settingsRoot();
    if (root.empty() || !validSuiteName(suiteName)) return {};
    return root / std::string(suiteName) / "defaults.sqlite3";
}

OpenedStore openStoreAt(const std::filesystem::path& databaseFile, StoreAccess access) {
    if (access == StoreAccess::writeWhenNeeded && readyForReading(databaseFile)) {
        if (Connection reading = openReadOnlyConnection(databaseFile, kUncheckedWhenReady); reading.db)
            return {std::make_unique<SqliteKeyValueStore>(reading, databaseFile, false), {}};
    }
    Connection opened = openWritableConnection(databaseFile);
    if (!opened.db) {
        // A store this process may read but not write (a read-only file,
        // folder or file system) is read all the same; its first change
        // fails with the reason.
        if (access == StoreAccess::writeWhenNeeded)
            if (Connection reading = openReadOnlyConnection(databaseFile); reading.db)
                return {std::make_unique<SqliteKeyValueStore>(reading, databaseFile, false), {}};
        return {nullptr, std::move(opened.error)};
    }
    return {std::make_unique<SqliteKeyValueStore>(opened, databaseFile, true), {}};
}

void preferSmallStoreFootprint() {
    // No effect once SQLite is in use (it refuses the setting then).
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
}

OpenedStore openSuite(std::string_view suiteName, StoreAccess access) {
    if (!validSuiteName(suiteName)) return {nullptr, "invalid settings suite name \"" + std::string(suiteName) + "\""};
    const auto path = suiteDatabasePath(suiteName);
    if (path.empty()) return {nullptr, "neither XDG_CONFIG_HOME nor HOME is set"};
    return openStoreAt(path, access);
}

} // namespace vesmara::platform
