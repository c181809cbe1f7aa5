/*
 * Exercises the SQLite-backed key-value store: typed reads and writes, the table on disk, file
 * permissions, and several processes sharing one store. Stores are made in temporary folders and
 * then looked at again through a second connection, another process or the raw files. Some tests
 * fork; the child ends with _exit and a status that the parent collects with waitpid. A parent
 * that needs a store beforehand opens and closes it in a block of its own, so that it holds no
 * connection when it forks. The later tests cover stores that start out reading and turn writable
 * with their first change.
 */
#include "Model/SharedDefaults.h"
#include "Platform/KeyValueStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesmara {
namespace {

using platform::KeyValueStore;

class StoreTest : public ::testing::Test {
protected:
    // Declared before the store, so its path is ready when the store opens, and the store is
    // closed before the directory object ends.
    test::TemporaryDirectory dir;
    std::unique_ptr<KeyValueStore> store = test::openTemporaryStore(dir.path());
};

TEST_F(StoreTest, TypedValuesRoundTrip) {
    EXPECT_TRUE(store->setString("Mozilla/5.0 ✓", "S").ok());
    EXPECT_TRUE(store->setStringArray({"a", "b/c", ""}, "A").ok());
    EXPECT_TRUE(store->setBool(true, "B").ok());
    EXPECT_TRUE(store->setInteger(-42, "I").ok());
    // The 123 milliseconds show whether parts of a second survive.
    const auto when = KeyValueStore::Date(std::chrono::milliseconds(1700000000123));
    EXPECT_TRUE(store->setDate(when, "D").ok());

    EXPECT_EQ(store->string("S"), "Mozilla/5.0 ✓");
    EXPECT_EQ(store->stringArray("A"), (std::vector<std::string>{"a", "b/c", ""}));
    EXPECT_TRUE(store->boolean("B"));
    EXPECT_EQ(store->integer("I"), -42);
    ASSERT_TRUE(store->date("D"));
    // Dates are kept as floating-point seconds, as the 10.0 in FileFormatIsTheDocumentedTable
    // shows, so the check allows a millisecond of rounding instead of asking for equality.
    EXPECT_NEAR(std::chrono::duration<double>(*store->date("D") - when).count(), 0.0, 1e-3);

    // These writes go over keys that already hold values, so they also show that an empty value
    // replaces the old one and does not remove the row.
    EXPECT_TRUE(store->setString("", "S").ok());
    EXPECT_EQ(store->string("S"), "") << "an empty string is a value, not absence";
    EXPECT_TRUE(store->setStringArray({}, "A").ok());
    EXPECT_EQ(store->stringArray("A"), std::vector<std::string>{});
}

TEST_F(StoreTest, AbsentAndMistypedReads) {
    EXPECT_EQ(store->string("missing"), std::nullopt);
    EXPECT_EQ(store->stringArray("missing"), std::nullopt);
    // boolean and integer have no way to report absence and give false and 0. A caller that must
    // tell a missing key from a stored zero can use stored(), which gives nullopt.
    EXPECT_FALSE(store->boolean("missing"));
    EXPECT_EQ(store->integer("missing"), 0);
    EXPECT_EQ(store->date("missing"), std::nullopt);

    EXPECT_TRUE(store->setInteger(7, "number").ok());
    EXPECT_TRUE(store->setString("true", "text").ok());
    EXPECT_TRUE(store->setStringArray({"x"}, "list").ok());
    // Text, numbers and lists are not converted into one another. The one exception below is an
    // integer read as a boolean: 7 gives true, while the text "true" gives false.
    EXPECT_EQ(store->string("number"), std::nullopt) << "a number is not text";
    EXPECT_EQ(store->stringArray("text"), std::nullopt);
    EXPECT_EQ(store->string("list"), std::nullopt);
    EXPECT_FALSE(store->boolean("text"));
    EXPECT_EQ(store->integer("text"), 0);
    EXPECT_TRUE(store->boolean("number")) << "a non-zero integer reads as true";

    // Overwriting changes the type.
    EXPECT_TRUE(store->setString("now text", "number").ok());
    EXPECT_EQ(store->string("number"), "now text");
    EXPECT_EQ(store->integer("number"), 0);

    EXPECT_TRUE(store->remove("number").ok());
    // Removing a key that was never written succeeds, so callers need not look for it first.
    EXPECT_TRUE(store->remove("never-written").ok());
    EXPECT_EQ(store->string("number"), std::nullopt);
}

TEST_F(StoreTest, ForeignRowsOfUnknownShapeReadAsAbsent) {
    // Another tool may have written rows we do not understand.
    sqlite3* db = nullptr;
    // A second connection to the same file plays the other tool while the fixture's own store
    // stays open. Its inserts commit by themselves, so the store can see them at its next read.
    ASSERT_EQ(sqlite3_open((dir.path() / "defaults.sqlite3").c_str(), &db), SQLITE_OK);
    // The rows fit the table but not their readers: text that is not JSON, an array with a number
    // in it, and a type that string() does not take.
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO defaults VALUES('bad-array','array','{not json');"
                           "INSERT INTO defaults VALUES('mixed-array','array','[\"a\",1]');"
                           "INSERT INTO defaults VALUES('blob','data',x'00ff');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(store->stringArray("bad-array"), std::nullopt);
    EXPECT_EQ(store->stringArray("mixed-array"), std::nullopt);
    EXPECT_EQ(store->string("blob"), std::nullopt);
}

// A row of any type is there for what must keep it: the value as stored,
// whichever program wrote it, and absence apart from all of them.
TEST_F(StoreTest, StoredGivesEveryRowAsItIs) {
    EXPECT_TRUE(store->setString("v", "own-string").ok());
    EXPECT_TRUE(store->setStringArray({"a"}, "own-array").ok());
    // stored() hands out values as text, so this 3 comes back as "3".
    EXPECT_TRUE(store->setInteger(3, "own-integer").ok());
    const auto database = dir.path() / "defaults.sqlite3";
    // type and value are pasted into a statement as they stand. That is why text brings its own
    // quotes, while 7, NULL and the blobs are written without any.
    const struct {
        const char* key;
        const char* type;   // SQL
        const char* value;  // SQL
    } foreign[] = {
        {"array", "'array'", R"('[{"domain":"a.example"}]')"},
        {"json", "'json'", "'{}'"},
        {"capital", "'String'", "'text'"},
        {"number-type", "7", "'[1]'"},
        {"blob", "'data'", "x'00ff'"},
        {"null-value", "'string'", "NULL"},
        {"empty-type", "''", "'x'"},
        {"blob-type", "x''", "'y'"},
    };
    for (const auto& row : foreign) test::writeForeignRow(database, row.key, row.type, row.value);

    using platform::StoredValue;
    // Type and value come back as text whatever the row was given: the type 7 as "7", an empty
    // blob like an empty text, and NULL as an empty value. The blob with a zero byte needs its
    // length spelled out, or the expected string would end before its first byte.
    const std::pair<const char*, std::optional<StoredValue>> expected[] = {
        {"own-string", StoredValue{"string", "v"}},
        {"own-array", StoredValue{"array", R"(["a"])"}},
        {"own-integer", StoredValue{"integer", "3"}},
        {"array", StoredValue{"array", R"([{"domain":"a.example"}])"}},
        {"json", StoredValue{"json", "{}"}},
        {"capital", StoredValue{"String", "text"}},
        {"number-type", StoredValue{"7", "[1]"}},
        {"blob", StoredValue{"data", std::string("\0\xff", 2)}},
        {"null-value", StoredValue{"string", ""}},
        {"empty-type", StoredValue{"", "x"}},
        {"blob-type", StoredValue{"", "y"}},
        {"absent", std::nullopt},
    };
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        EXPECT_EQ(store->stored(key), value);
        // The type has to match exactly, so "String" and the empty types do not count. The row
        // null-value does: its type is string, and its NULL reads as a present, empty text.
        const bool text = value && value->type == "string";
        EXPECT_EQ(store->string(key).has_value(), text) << "only a row of type string is text";
    }
}

TEST_F(StoreTest, DeeplyNestedArraysReadAsAbsent) {
    // Another program may write anything: nesting far past any list's is
    // malformed, and costs no more than reading the text.
    const std::string deep = "[\"a\"," + std::string(500000, '[') + std::string(500000, ']') + "]";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "defaults.sqlite3").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO defaults VALUES('deep','array',?)", -1, &insert, nullptr), SQLITE_OK);
    sqlite3_bind_text(insert, 1, deep.c_str(), static_cast<int>(deep.size()), SQLITE_TRANSIENT);
    // The insert has to be seen to work, since a key that is merely absent would also read as
    // nullopt below.
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    EXPECT_EQ(store->stringArray("deep"), std::nullopt);
}

TEST_F(StoreTest, FileFormatIsTheDocumentedTable) {
    EXPECT_TRUE(store->setString("v", "S").ok());
    EXPECT_TRUE(store->setStringArray({"a"}, "A").ok());
    EXPECT_TRUE(store->setBool(false, "B").ok());
    EXPECT_TRUE(store->setInteger(3, "I").ok());
    EXPECT_TRUE(store->setDate(KeyValueStore::Date(std::chrono::seconds(10)), "D").ok());

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "defaults.sqlite3").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // quote() renders a value as an SQL literal, so the text also shows how SQLite keeps it: false
    // is the integer 0, ten seconds are the real number 10.0, and text stands in quotes. ORDER BY
    // frees the expected rows from the order of writing.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, type, quote(value) FROM defaults ORDER BY key", -1, &stmt, nullptr),
              SQLITE_OK);
    std::vector<std::string> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < 3; ++i) {
            // The pointer belongs to SQLite and is good only until the statement moves on, so the
            // text is copied at once. quote() gives text even for NULL.
            row += reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            row += i < 2 ? "|" : "";
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    EXPECT_EQ(rows, (std::vector<std::string>{"A|array|'[\"a\"]'", "B|bool|0", "D|date|10.0", "I|integer|3",
                                              "S|string|'v'"}));
}

TEST(StoreLocation, SuiteFolderAndPermissions) {
    // While this object lives, suites are opened below root.path(), which keeps the user's own
    // settings out of the test.
    test::ScopedSettingsRoot root;
    auto opened = platform::openSuite("group.org.example.App");
    ASSERT_TRUE(opened.store) << opened.error;
    const auto file = root.path() / "group.org.example.App" / "defaults.sqlite3";
    EXPECT_EQ(platform::suiteDatabasePath("group.org.example.App"), file);
    struct stat info {};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    // The mask drops the file type, which st_mode holds beside the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(opened.store->setString("x", "k").ok());  // creates the write-ahead log too
    for (const auto& path : {file, std::filesystem::path(file.string() + "-wal")}) {
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << path;
    }

    // The suite name becomes a folder name. An empty name, the names for the current and the
    // parent folder, and anything with a slash are refused, because they would place the store
    // elsewhere than in a folder of its own.
    for (const char* bad : {"", ".", "..", "a/b", "../escape"})
        EXPECT_FALSE(platform::openSuite(bad).store) << bad;
}

TEST(StoreLocation, UnopenableStoreReportsWhy) {
    test::TemporaryDirectory dir;
    // A plain file stands where the store's folder would have to be, so neither the folder nor the
    // database can be made.
    test::writeFile(dir.path() / "not-a-dir", "file");
    auto opened = platform::openStoreAt(dir.path() / "not-a-dir" / "defaults.sqlite3");
    EXPECT_FALSE(opened.store);
    EXPECT_FALSE(opened.error.empty());

    // The file has some size but no SQLite header, so the refusal must come from its contents. An
    // empty file is another matter: AStoreThatIsNotThereYetIsMade expects that one to be filled.
    test::writeFile(dir.path() / "garbage.sqlite3", std::string(4096, 'x'));
    opened = platform::openStoreAt(dir.path() / "garbage.sqlite3");
    EXPECT_FALSE(opened.store) << "a file that is not a database is refused, not overwritten";
}

TEST(StoreLocation, AStoreOpenToOthersIsMadePrivate) {
    test::TemporaryDirectory dir;
    const auto folder = dir.path() / "suite";
    const auto database = folder / "defaults.sqlite3";
    { auto created = platform::openStoreAt(database); ASSERT_TRUE(created.store); }
    // The folder and the files below are opened up to 0755 and 0644 while no store is open; the
    // next opening has to bring them back to 0700 and 0600.
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    // The write-ahead log and its index are kept between opens.
    ASSERT_TRUE(std::filesystem::exists(database.string() + "-wal"));
    for (const char* suffix : {"", "-wal", "-shm"})
        if (std::filesystem::exists(database.string() + suffix))
            std::filesystem::permissions(database.string() + suffix, std::filesystem::perms(0644));
    auto reopened = platform::openStoreAt(database);
    ASSERT_TRUE(reopened.store) << reopened.error;
    auto mode = [](const std::filesystem::path& path) {
        return static_cast<int>(std::filesystem::status(path).permissions() & std::filesystem::perms::all);
    };
    EXPECT_EQ(mode(folder), 0700);
    for (const char* suffix : {"", "-wal", "-shm"})
        if (std::filesystem::exists(database.string() + suffix)) {
            EXPECT_EQ(mode(database.string() + suffix), 0600) << suffix;
        }
}

TEST(SharedDefaultsSuite, AppAndExtensionMeetInOneSuite) {
    EXPECT_EQ(SharedDefaults::appSuiteName("org.vesmara.Vesmara"), "group.org.vesmara.Vesmara");
    EXPECT_EQ(SharedDefaults::extensionSuiteName("org.vesmara.Vesmara.Extension"), "group.org.vesmara.Vesmara");
    // Each ".Extension" is taken out wherever it stands, and then "group." goes in front:
    // a.Extension.b.Extension becomes a.b and then group.a.b, the suite that an app named a.b
    // would use.
    EXPECT_EQ(SharedDefaults::extensionSuiteName("a.Extension.b.Extension"), "group.a.b");
    EXPECT_EQ(SharedDefaults::extensionSuiteName("a.extension"), "group.a.extension") << "case-sensitive";

    test::ScopedSettingsRoot root;
    auto app = SharedDefaults::openForApp("org.example.App");
    auto extension = SharedDefaults::openForExtension("org.example.App.Extension");
    ASSERT_TRUE(app.store && extension.store) << app.error << extension.error;
    // The extension's store was opened before this write, so the value has to reach an existing
    // connection through the shared database.
    EXPECT_TRUE(app.store->setString("[]", "ExtensionPresets").ok());
    EXPECT_TRUE(app.store->synchronize().ok());
    EXPECT_EQ(extension.store->string("ExtensionPresets"), "[]");
}

TEST(SharedDefaultsSuite, AnUnopenableStoreIsAnErrorForTheCaller) {
    test::TemporaryDirectory dir;
    // The configuration folder is about to point at this plain file, below which no suite folder
    // can be made. The variable is cleared right after the opening, before the checks, so that
    // later tests do not inherit it.
    test::writeFile(dir.path() / "blocker", "file");
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "blocker").c_str(), 1);
    const auto opened = SharedDefaults::openForExtension("org.example.App.Extension");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_FALSE(opened.store);
    // The message names the suite that both programs share and not the extension's own identifier.
    EXPECT_NE(opened.error.find("cannot open the settings store \"group.org.example.App\""), std::string::npos)
        << opened.error;
    EXPECT_EQ(SharedDefaults::openForApp("").error, "this program was built without a bundle identifier");
}

// The key each writer uses for its i-th write. GCC 12 at -O3 takes the
// "literal" + std::string below for an overlapping copy inside char_traits.h
// and warns with -Wrestrict: a false positive of that release (GCC bug
// 105651), silenced here, where it shows.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
// Writer 1 and write 7 give "w1-7". With the writer in the key, two processes do not overwrite
// each other's entries, and each entry can be checked afterwards.
std::string writerKey(int writer, int i) { return "w" + std::to_string(writer) + "-" + std::to_string(i); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

TEST(StoreConcurrency, TwoProcessesWritingAtOnceLoseNothing) {
    test::TemporaryDirectory dir;
    const auto file = dir.path() / "defaults.sqlite3";
    { auto created = test::openTemporaryStore(dir.path()); }
    constexpr int kWrites = 300;
    std::vector<pid_t> children;
    // Each child writes 300 keys of its own and overwrites "shared" after each of them, so the two
    // compete for the write lock throughout. The parent then reads all 600 keys back; for "shared"
    // the last text of either child is right.
    for (int writer = 0; writer < 2; ++writer) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Opened after the fork, so that each child has a connection of its own.
            auto opened = platform::openStoreAt(file);
            if (!opened.store) ::_exit(2);
            for (int i = 0; i < kWrites; ++i) {
                EXPECT_TRUE(opened.store->setInteger(i, writerKey(writer, i)).ok());
                EXPECT_TRUE(opened.store->setString(std::to_string(writer), "shared").ok());
                // True for i = 0, 50, 100 and so on up to 250, which mixes six flushes to disk
                // with the other process's writes.
                if (i % 50 == 0 && !opened.store->synchronize()) ::_exit(3);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The exit status means something only when WIFEXITED holds, so a child ended by a signal
        // fails here as well.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    auto store = test::openTemporaryStore(dir.path());
    for (int writer = 0; writer < 2; ++writer)
        for (int i = 0; i < kWrites; ++i)
            ASSERT_EQ(store->integer(writerKey(writer, i)), i);
    EXPECT_TRUE(store->string("shared") == "0" || store->string("shared") == "1");
}

// Runs `body` in a child process and gives its exit status; -1 when it did
// not exit (an alarm after ten seconds ends a child that hangs).
int statusOfChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    // -2 keeps a failed fork apart from the -1 of a child that was killed. The body itself should
    // return 0 to 255, the range an exit status can carry.
    if (pid < 0) return -2;
    if (pid == 0) {
        ::alarm(10);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Processes that open a store nobody made yet, all at the same moment, as
// the app, the command line and the host started together do: every one
// gets it, none is told "database is locked", whichever way it opens.
TEST(StoreOpening, ProcessesOpeningANewStoreTogetherAllGetIt) {
    constexpr int kRounds = 20, kProcesses = 4;
    for (int round = 0; round < kRounds; ++round) {
        test::TemporaryDirectory dir;
        const auto file = dir.path() / "suite" / "defaults.sqlite3";
        // This pipe is a starting gate. Every child blocks in read until the parent, having forked
        // them all, closes its ends; read then returns 0 in all of them at about the same time. It
        // works only because each child first closes its own copy of the write end, since a pipe
        // with an open write end gives no end of file.
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::vector<pid_t> children;
        for (int child = 0; child < kProcesses; ++child) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::alarm(30);
                ::close(start[1]);
                char go = 0;
                if (::read(start[0], &go, 1) != 0) ::_exit(9);  // starts when the parent closes its end
                // Children 0 and 2 open for writing at once, 1 and 3 only when needed, so both
                // ways of opening meet in every round.
                const auto access = child % 2 ? platform::StoreAccess::writeWhenNeeded : platform::StoreAccess::readWrite;
                auto opened = platform::openStoreAt(file, access);
                if (!opened.store) {
                    std::fprintf(stderr, "child %d: %s\n", child, opened.error.c_str());
                    ::_exit(1);
                }
                const std::string key = writerKey(child, 0);
                // A store opened with writeWhenNeeded has not shown yet that it can be changed, so
                // opening alone would prove too little.
                if (!opened.store->setInteger(child, key).ok()) ::_exit(2);
                ::_exit(opened.store->integer(key) == child ? 0 : 3);
            }
            children.push_back(pid);
        }
        ::close(start[0]);
        ::close(start[1]);
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ": status " << status;
        }
        auto store = test::openTemporaryStore(file.parent_path());
        for (int child = 0; child < kProcesses; ++child) EXPECT_EQ(store->integer(writerKey(child, 0)), child);
        // One failing round is enough; further ones could only add more messages of the same kind.
        if (HasFailure()) break;
    }
}

// SQLite would open whatever is at the store's names with blocking calls:
// a named pipe at "defaults.sqlite3-journal" held the command line and the
// host until something wrote into it. Anything but a regular file there
// (a symbolic link counts as what it points to) is refused at once, with
// the name of what is in the way, and left as it is.
TEST(StoreOpening, ASpecialFileInPlaceOfTheStoreOrItsSideFilesIsRefusedAtOnce) {
    struct Kind {
        const char* what;  // as the message names it
        // Makes the special file at a path that must be free, and says whether that worked.
        std::function<bool(const std::string& path)> make;
    };
    // Making a device node takes privileges, so the last kind is a link to /dev/null, which the
    // store has to follow to learn what it leads to.
    const Kind kinds[] = {
        {"named pipe", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }},
        {"directory", [](const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; }},
        {"socket",
         [](const std::string& path) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // The path must fit into this fixed array together with its closing zero byte. A
             // longer one is reported as a failure, since a shortened path would put the socket
             // somewhere else.
             if (path.size() >= sizeof address.sun_path) return false;
             std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
             // bind has created the file, and it stays after the descriptor is closed, so a socket
             // that nobody serves is left at the path.
             if (fd >= 0) ::close(fd);
             return bound;
         }},
        {"character device", [](const std::string& path) { return ::symlink("/dev/null", path.c_str()) == 0; }},
    };
    // Four names, four kinds and two ways of opening give 32 cases, each in a folder of its own.
    // The empty suffix means the database file itself, and it comes last.
    for (const char* suffix : {"-journal", "-wal", "-shm", ""}) {
        for (const auto& kind : kinds) {
            for (const auto access : {platform::StoreAccess::readWrite, platform::StoreAccess::writeWhenNeeded}) {
                std::string trace = suffix;
                trace += " as ";
                trace += kind.what;
                trace += access == platform::StoreAccess::readWrite ? ", writable" : ", read-only first";
                SCOPED_TRACE(trace);
                test::TemporaryDirectory dir;
                const auto file = dir.path() / "defaults.sqlite3";
                { auto made = test::openTemporaryStore(dir.path()); ASSERT_TRUE(made->setString("kept", "k").ok()); }
                const std::string blocked = file.string() + suffix;
                // remove does nothing when there is no such file, as is usual for the journal of a
                // store with a write-ahead log, so one line serves all four names.
                std::filesystem::remove(blocked);
                ASSERT_TRUE(kind.make(blocked)) << std::strerror(errno);

                std::string error;
                // What the child stores in memory does not reach the parent, so the error text
                // comes back through a pipe. The parent reads only after the child has ended. That
                // works because the text is short; one that overfilled the pipe's buffer would
                // hold the child in write until the alarm.
                int pipeToParent[2];
                ASSERT_EQ(::pipe(pipeToParent), 0);
                // Run in a child because an opening that blocks could not be ended from here. The
                // alarm in statusOfChild ends it, and the result is then -1.
                const int status = statusOfChild([&] {
                    ::close(pipeToParent[0]);
                    auto opened = platform::openStoreAt(file, access);
                    if (opened.store) return 1;
                    const auto written = ::write(pipeToParent[1], opened.error.data(), opened.error.size());
                    return written == static_cast<ssize_t>(opened.error.size()) ? 0 : 2;
                });
                ::close(pipeToParent[1]);
                char buffer[512];
                // Ends when read gives 0, which needs every write end closed: the parent's was
                // closed just above and the child's went with its exit.
                for (ssize_t n; (n = ::read(pipeToParent[0], buffer, sizeof buffer)) > 0;) error.append(buffer, n);
                ::close(pipeToParent[0]);
                ASSERT_NE(status, -1) << "the open did not end";
                EXPECT_EQ(status, 0) << "opened all the same";
                EXPECT_NE(error.find(blocked + " is a"), std::string::npos) << error;
                EXPECT_NE(error.find(kind.what), std::string::npos) << error;
                // symlink_status looks at the link itself. For the character device the question
                // is whether the link is still there, not whether /dev/null exists.
                EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(blocked))) << "left as it is";

                if (*suffix == '\0') continue;  // the store itself was replaced
                std::filesystem::remove(blocked);
                // Once the obstacle is gone the store has to open with its value. This shows that
                // the refusal did no harm, and that the row was already in the database file when
                // the side file was removed.
                auto reopened = platform::openStoreAt(file, access);
                ASSERT_TRUE(reopened.store) << reopened.error;
                EXPECT_EQ(reopened.store->string("k"), "kept");
            }
        }
    }
}

} // namespace
} // namespace vesmara

namespace vesmara {
namespace {

// The host opens and closes the store for every browser message: a close
// must leave no log frames behind that the next process would recover and
// copy back (with syncs) all over again.
TEST(StoreLifecycle, CloseLeavesAnEmptyLogBehind) {
    test::TemporaryDirectory dir;
    const auto wal = dir.path() / "defaults.sqlite3-wal";
    // The second round opens a store whose log file already exists and is empty. Each round's
    // store closes at the end of the loop body, and that close is what the checks below look at.
    for (int round = 0; round < 2; ++round) {
        auto store = test::openTemporaryStore(dir.path());
        EXPECT_TRUE(store->setString("value " + std::to_string(round), "key").ok());
        EXPECT_EQ(store->string("key"), "value " + std::to_string(round));
    }
    ASSERT_TRUE(std::filesystem::exists(wal)) << "the log is kept for the next process";
    // SQLite on its own deletes the log when the last connection closes. Here the file has to
    // stay, but without a byte in it.
    EXPECT_EQ(std::filesystem::file_size(wal), 0u);
    auto reopened = test::openTemporaryStore(dir.path());
    // The log was empty before this opening, so the value can only come from the database file:
    // closing copied it there before the log was cut.
    EXPECT_EQ(reopened->string("key"), "value 1");
}

} // namespace
} // namespace vesmara

namespace vesmara {
namespace {

// A store opened as the native host opens it (writeWhenNeeded) reads over a
// read-only connection until its first change. What other processes commit
// must reach it all the same, and its own changes must land as they would
// on a writable store.
class StoreWrittenWhenNeeded : public ::testing::Test {
protected:
    test::TemporaryDirectory dir;
    // Declared after dir, whose path it uses. The folder "suite" does not exist at first, so the
    // first opening also has to make it.
    std::filesystem::path file = dir.path() / "suite" / "defaults.sqlite3";

    std::unique_ptr<KeyValueStore> open(platform::StoreAccess access = platform::StoreAccess::writeWhenNeeded) {
        auto opened = platform::openStoreAt(file, access);
        // Records a failure but does not leave the function, so the caller then receives a null
        // pointer.
        EXPECT_TRUE(opened.store) << opened.error;
        return std::move(opened.store);
    }

    // Every byte of the database and its two log files.
    std::vector<std::string> files() const {
        // The order is fixed: 0 is the database, 1 the log and 2 the log's index, which
        // ReadsLeaveTheStoreFilesAsTheyAre picks out by number.
        std::vector<std::string> contents;
        for (const char* suffix : {"", "-wal", "-shm"}) contents.push_back(test::readFile(file.string() + suffix));
        return contents;
    }

    // Runs `body` in a child process: 0 from body is success.
    static void inChild(const std::function<int()>& body, pid_t* running = nullptr) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // _exit ends the child without the exit handlers and static destructors it inherited from
        // the test program.
        if (pid == 0) ::_exit(body());
        // With running set, the call returns while the child still works, and the caller has to
        // wait for it. Without it, the call waits and asserts success itself.
        if (running) {
            *running = pid;
            return;
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
};

TEST_F(StoreWrittenWhenNeeded, ReadsLeaveTheStoreFilesAsTheyAre) {
    {
        auto writer = open(platform::StoreAccess::readWrite);
        EXPECT_TRUE(writer->setString("UA/1", "UserAgent").ok());
        EXPECT_TRUE(writer->setBool(true, "AutoRefreshEnabled").ok());
    }
    // Taken after the writer has closed, so the files are at rest. Contents are compared, so even
    // a rewritten header or a truncated log would show.
    const auto before = files();
    ASSERT_FALSE(before[2].empty()) << "the log index is kept between processes";
    {
        auto reader = open();
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(reader->string("UserAgent"), "UA/1");
            EXPECT_TRUE(reader->boolean("AutoRefreshEnabled"));
            EXPECT_EQ(reader->string("SiteSettings"), std::nullopt);
        }
        EXPECT_TRUE(reader->synchronize().ok()) << "nothing written, nothing to make durable";
        EXPECT_EQ(reader->location(), file);
    }
    EXPECT_EQ(files(), before) << "no index rebuilt, no checkpoint, nothing truncated";
}

// Another process that writes the store, driven one command at a time:
// "open", "set VALUE" (key "k", the store's own timing, no synchronize),
// "close". It is forked before this process opens anything: SQLite
// connections must not cross a fork.
class WriterProcess {
public:
    explicit WriterProcess(const std::filesystem::path& file) {
        // down carries commands to the child, up carries one byte back for each. Both sides close
        // the ends they do not use; if the child kept the write end of down, it would not notice
        // the parent closing it. When a pipe cannot be made, the members stay at -1 and tell()
        // gives false.
        int down[2], up[2];
        if (::pipe(down) != 0 || ::pipe(up) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(down[1]);
            ::close(up[0]);
            ::_exit(serve(file, down[0], up[1]));
        }
        ::close(down[0]);
        ::close(up[1]);
        commands_ = down[1];
        answers_ = up[0];
    }
    // The pipes are closed before the wait because that ends the child's loop in serve; waiting
    // first would leave both processes waiting for each other. After the wait the child's store is
    // closed too, unless it was told to crash.
    ~WriterProcess() {
        ::close(commands_);
        ::close(answers_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }

    // True when the writer did it.
    bool tell(const std::string& command) {
        // The newline tells serve where the command ends. tell() returns only after the answer, so
        // a change it reports as done is already committed and the test needs no delay or polling.
        const std::string line = command + "\n";
        if (::write(commands_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
        // A child that has exited leaves the pipe at end of file, so read gives 0 and the result
        // is false.
        char answer = 0;
        return ::read(answers_, &answer, 1) == 1 && answer == 'y';
    }

private:
    static int serve(const std::filesystem::path& file, int commands, int answers) {
        std::unique_ptr<KeyValueStore> store;
        std::string line;
        char c = 0;
        // Takes single bytes up to the newline, and a closed pipe ends the loop. On return the
        // store is destroyed, which closes it in order.
        while (::read(commands, &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            bool done = false;
            if (line == "open") {
                store = platform::openStoreAt(file).store;
                done = store != nullptr;
            } else if (line.starts_with("set ") && store) {
                // Skips the four characters of "set ", so "set 3" stores the text 3. Without an
                // open store the command matches no branch and is answered with n.
                done = store->setString(line.substr(4), "k").ok();
            } else if (line == "close") {
                store.reset();
                done = true;
            } else if (line == "crash") {
                ::_exit(0);  // the connection is never closed: its log stays unchecked
            }
            line.clear();
            if (::write(answers, done ? "y" : "n", 1) != 1) return 1;
        }
        return 0;
    }

    pid_t pid_ = -1;
    int commands_ = -1;
    int answers_ = -1;
};

TEST_F(StoreWrittenWhenNeeded, SeesWhatOtherProcessesCommit) {
    WriterProcess writer(file);
    ASSERT_TRUE(writer.tell("open"));
    ASSERT_TRUE(writer.tell("set 0"));
    ASSERT_TRUE(writer.tell("close"));
    // This reader stays open to the end of the test, so the checks on it show what an existing
    // connection sees and not what a new opening would find.
    auto reader = open();
    EXPECT_EQ(reader->string("k"), "0");

    // A writer that comes and goes: its change is in the database file.
    ASSERT_TRUE(writer.tell("open"));
    ASSERT_TRUE(writer.tell("set 1"));
    ASSERT_TRUE(writer.tell("close"));
    EXPECT_EQ(reader->string("k"), "1");

    // A writer that stays: its changes sit in the log, unchecked.
    ASSERT_TRUE(writer.tell("open"));
    // Two changes in a row, since a reader that noticed only the log's first growth could get 2
    // right and still miss 3.
    for (const char* value : {"2", "3"}) {
        ASSERT_TRUE(writer.tell(std::string("set ") + value));
        EXPECT_EQ(reader->string("k"), value) << "while the writer is still open";
    }
    ASSERT_TRUE(writer.tell("close"));
    // After the writer's close the value may be in the database file instead of the log; the
    // reader has to give 3 either way.
    EXPECT_EQ(reader->string("k"), "3");

    // Its own change after all that lands.
    EXPECT_TRUE(reader->setString("4", "k").ok());
    // The store made by open() lives only to the end of this statement, so it is closed again
    // before the writer goes on.
    EXPECT_EQ(open(platform::StoreAccess::readWrite)->string("k"), "4");
    ASSERT_TRUE(writer.tell("open"));
    ASSERT_TRUE(writer.tell("set 5"));
    EXPECT_EQ(reader->string("k"), "5") << "now on its own writable connection";
    ASSERT_TRUE(writer.tell("close"));
    EXPECT_EQ(open(platform::StoreAccess::readWrite)->string("k"), "5");
}

TEST_F(StoreWrittenWhenNeeded, ReadsWhatAWriterThatEndedWithoutClosingLeftInTheLog) {
    {
        WriterProcess writer(file);
        ASSERT_TRUE(writer.tell("open"));
        // This value is followed by an orderly close and the next one is not. The two texts
        // therefore tell whether the reader took the log into account or only the database file.
        ASSERT_TRUE(writer.tell("set before"));
        ASSERT_TRUE(writer.tell("close"));
        ASSERT_TRUE(writer.tell("open"));
        ASSERT_TRUE(writer.tell("set unchecked"));
        // False is the right outcome: the child exits without answering, so the end of its pipe
        // also shows that the process is gone.
        EXPECT_FALSE(writer.tell("crash"));
    }
    ASSERT_GT(std::filesystem::file_size(file.string() + "-wal"), 0u) << "the change is only in the log";
    auto reader = open();
    EXPECT_EQ(reader->string("k"), "unchecked");
    EXPECT_TRUE(reader->setString("after", "k").ok());
    // Closed first, so that "after" is read by a connection that did not write it.
    reader.reset();
    EXPECT_EQ(open()->string("k"), "after");
}

TEST_F(StoreWrittenWhenNeeded, ReadsTogetherSeeOneMoment) {
    WriterProcess writer(file);
    ASSERT_TRUE(writer.tell("open"));
    ASSERT_TRUE(writer.tell("set 1"));
    for (const auto access : {platform::StoreAccess::writeWhenNeeded, platform::StoreAccess::readWrite}) {
        SCOPED_TRACE(access == platform::StoreAccess::readWrite ? "writable" : "read-only");
        auto reader = open(access);
        // The first round finds 1 and has the writer set 2; the second finds 2 and has it set 3.
        // Reading the start value from the store lets both rounds run the same code.
        const std::string before = *reader->string("k");
        const std::string after = std::to_string(std::stoi(before) + 1);
        std::optional<std::string> first, second;
        reader->readTogether([&] {
            first = reader->string("k");
            // tell() waits for the answer, so the change is committed before the second read. In
            // write-ahead mode a writer can commit while a reader keeps its snapshot, and that
            // snapshot is why the second read still gives the old value.
            EXPECT_TRUE(writer.tell("set " + after)) << "a writer is not kept out";
            second = reader->string("k");
        });
        EXPECT_EQ(first, before);
        EXPECT_EQ(second, before) << "the change shows after, not between";
        EXPECT_EQ(reader->string("k"), after);
    }
    ASSERT_TRUE(writer.tell("close"));
}

// Each process starts reading, then adds one to a counter many times, each
// time reading and writing inside one transaction: none of the additions
// may be lost, whichever process opened for writing first.
TEST_F(StoreWrittenWhenNeeded, ChangesAfterAReadingStartLandWhole) {
    { auto created = open(platform::StoreAccess::readWrite); EXPECT_TRUE(created->setInteger(0, "counter").ok()); }
    constexpr int kAdds = 100;
    std::vector<pid_t> children(2);
    // inChild puts each process id into its slot and returns at once, so the two children run side
    // by side.
    for (pid_t& child : children) {
        inChild(
            [&] {
                auto opened = platform::openStoreAt(file, platform::StoreAccess::writeWhenNeeded);
                // The counter starts at 0 and only grows, so the comparison holds. What matters is
                // the read itself: it comes before any change, so the first transaction is what
                // has to open the store for writing.
                if (!opened.store || opened.store->integer("counter") < 0) return 1;
                for (int i = 0; i < kAdds; ++i) {
                    // Reading and writing have to share one transaction. Done separately, both
                    // processes could read 41 and both write 42, and one addition would be lost.
                    const auto added = opened.store->transaction([](KeyValueStore& store) {
                        return store.setInteger(store.integer("counter") + 1, "counter");
                    });
                    if (!added) return 2;
                }
                return 0;
            },
            &child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Two children adding 100 each, starting from 0, have to end at 200.
    EXPECT_EQ(open()->integer("counter"), 2 * kAdds);
}

TEST_F(StoreWrittenWhenNeeded, AStoreThatIsNotThereYetIsMade) {
    struct Case {
        const char* what;
        // Sets up the starting state; the loop has removed the whole folder before it runs.
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"no folder, no file", [] {}},
        {"an empty file", [&] { test::writeFile(file, ""); }},
        {"a database without the table",
         [&] {
             // sqlite3_open can make the file but not the folder around it.
             std::filesystem::create_directories(file.parent_path());
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
             // A valid database in write-ahead mode with a table of another name, so the opening
             // has to notice the missing table and cannot stop at finding a proper database.
             ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE other(x)", nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
         }},
        {"a database whose log files are gone",
         [&] {
             { auto created = open(platform::StoreAccess::readWrite); EXPECT_TRUE(created->setString("old", "k").ok()); }
             // The store was closed by the block above, so its row is in the database file and
             // nothing is lost with the log.
             std::filesystem::remove(file.string() + "-wal");
             std::filesystem::remove(file.string() + "-shm");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(file.parent_path());
        c.prepare();
        auto store = open();
        ASSERT_TRUE(store);
        EXPECT_TRUE(std::filesystem::exists(file));
        // The folder has to end up private even in the cases that made it themselves with ordinary
        // permissions.
        EXPECT_EQ(static_cast<int>(std::filesystem::status(file.parent_path()).permissions() & std::filesystem::perms::all),
                  0700);
        EXPECT_TRUE(store->setString("new", "k").ok());
        EXPECT_EQ(store->string("k"), "new");
        EXPECT_EQ(open(platform::StoreAccess::readWrite)->string("k"), "new");
    }

    std::filesystem::remove_all(file.parent_path());
    // Reading first must not weaken the check of the contents: this way of opening refuses the
    // file just as the default one does in UnopenableStoreReportsWhy.
    test::writeFile(file, std::string(4096, 'x'));
    EXPECT_FALSE(platform::openStoreAt(file, platform::StoreAccess::writeWhenNeeded).store)
        << "a file that is not a database is refused, not overwritten";
}

// A store this process may read but not write (here: on a read-only file
// system) is read as usual; its changes fail with the reason, and reading
// goes on after them. Only a store opened for writing from the start is
// refused at once.
TEST_F(StoreWrittenWhenNeeded, AStoreThatCanOnlyBeReadIsRead) {
    const struct {
        const char* what;
        // False removes the log and its index before the child starts, so the reader finds no
        // index and has no way to make one on a read-only file system.
        bool withLogFiles;
    } cases[] = {{"with its log files, as this program leaves them", true},
                 {"without log files, as another program may leave it", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(file.parent_path());
        { auto made = open(platform::StoreAccess::readWrite); ASSERT_TRUE(made->setString("v", "k").ok()); }
        if (!c.withLogFiles) {
            std::filesystem::remove(file.string() + "-wal");
            std::filesystem::remove(file.string() + "-shm");
        }
        const auto before = files();
        const test::ReadOnlyView view(file.parent_path());
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::alarm(20);
            // Entered in the child only, so the parent keeps its own view and can still clear the
            // folder for the next case.
            if (!view.enter()) ::_exit(test::ReadOnlyView::unavailable);
            // The ways to fail from here on end with their own statuses, 1 to 6, so the number the
            // parent reports names the step that went wrong.
            if (platform::openStoreAt(file, platform::StoreAccess::readWrite).store) ::_exit(1);
            auto opened = platform::openStoreAt(file, platform::StoreAccess::writeWhenNeeded);
            if (!opened.store) {
                std::fprintf(stderr, "%s\n", opened.error.c_str());
                ::_exit(2);
            }
            if (opened.store->string("k") != "v") ::_exit(3);
            const auto refused = opened.store->setString("w", "k");
            // The reason has to carry the system's own text for the error, so that whoever reads
            // it learns why the change failed and not merely that it did.
            if (refused.ok() || refused.reason().find("Read-only file system") == std::string::npos) {
                std::fprintf(stderr, "%s\n", refused.reason().c_str());
                ::_exit(4);
            }
            if (opened.store->transaction([](KeyValueStore& store) { return store.setString("w", "k"); }).ok()) ::_exit(5);
            ::_exit(opened.store->string("k") == "v" ? 0 : 6);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        // Looked at before success is expected, because a system that cannot provide the read-only
        // view says nothing about the store; the test is then skipped and not failed.
        if (WEXITSTATUS(status) == test::ReadOnlyView::unavailable)
            GTEST_SKIP() << "this system lets no process mount a folder read-only for itself";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(files(), before);
    }
}

TEST_F(StoreWrittenWhenNeeded, EveryKindOfChangeOpensForWriting) {
    using Change = std::function<platform::StoreResult(KeyValueStore&)>;
    using Check = std::function<bool(const KeyValueStore&)>;
    // change makes one kind of write and landed looks for its effect. landed gets the store as
    // const, and it runs twice: on the store that wrote and on a new one.
    const struct {
        const char* what;
        Change change;
        Check landed;
    } cases[] = {
        {"setString", [](KeyValueStore& s) { return s.setString("w", "S"); },
         [](const KeyValueStore& s) { return s.string("S") == "w"; }},
        {"setStringArray", [](KeyValueStore& s) { return s.setStringArray({"a"}, "A"); },
         [](const KeyValueStore& s) { return s.stringArray("A") == std::vector<std::string>{"a"}; }},
        {"setBool", [](KeyValueStore& s) { return s.setBool(true, "B"); },
         [](const KeyValueStore& s) { return s.boolean("B"); }},
        {"setInteger", [](KeyValueStore& s) { return s.setInteger(5, "I"); },
         [](const KeyValueStore& s) { return s.integer("I") == 5; }},
        {"setDate", [](KeyValueStore& s) { return s.setDate(KeyValueStore::Date(std::chrono::seconds(7)), "D"); },
         [](const KeyValueStore& s) { return s.date("D") == KeyValueStore::Date(std::chrono::seconds(7)); }},
        {"remove", [](KeyValueStore& s) { return s.remove("S"); },
         [](const KeyValueStore& s) { return !s.string("S"); }},
        {"transaction",
         [](KeyValueStore& s) {
             // Reads through the store handed to the function and appends a plus. "v+" comes out
             // only if the read inside the transaction saw the row written earlier.
             return s.transaction([](KeyValueStore& inner) { return inner.setString(*inner.string("S") + "+", "S"); });
         },
         [](const KeyValueStore& s) { return s.string("S") == "v+"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a new store in which S is "v". The remove and transaction cases
        // depend on that row, and changes made by earlier cases must not reach them.
        std::filesystem::remove_all(file.parent_path());
        { auto reset = open(platform::StoreAccess::readWrite); EXPECT_TRUE(reset->setString("v", "S").ok()); }
        auto store = open();
        // Reads before the change, so that the store has already worked as a reader when it has to
        // turn writable.
        EXPECT_EQ(store->string("S"), "v");
        EXPECT_TRUE(c.change(*store).ok());
        EXPECT_TRUE(c.landed(*store)) << "read back by the same store";
        EXPECT_TRUE(store->synchronize().ok());
        // Closed before the last check, so the other store finds what an ended process would leave
        // behind.
        store.reset();
        EXPECT_TRUE(c.landed(*open(platform::StoreAccess::readWrite))) << "and by another";
    }
}

} // namespace
} // namespace vesmara
