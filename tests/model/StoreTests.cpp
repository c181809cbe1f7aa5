#include "Model/SharedDefaults.h"
#include "Platform/KeyValueStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesmara {
namespace {

using platform::KeyValueStore;

class StoreTest : public ::testing::Test {
protected:
    test::TemporaryDirectory dir;
    std::unique_ptr<KeyValueStore> store = test::openTemporaryStore(dir.path());
};

TEST_F(StoreTest, TypedValuesRoundTrip) {
    EXPECT_TRUE(store->setString("Mozilla/5.0 ✓", "S").ok());
    EXPECT_TRUE(store->setStringArray({"a", "b/c", ""}, "A").ok());
    EXPECT_TRUE(store->setBool(true, "B").ok());
    EXPECT_TRUE(store->setInteger(-42, "I").ok());
    const auto when = KeyValueStore::Date(std::chrono::milliseconds(1700000000123));
    EXPECT_TRUE(store->setDate(when, "D").ok());

    EXPECT_EQ(store->string("S"), "Mozilla/5.0 ✓");
    EXPECT_EQ(store->stringArray("A"), (std::vector<std::string>{"a", "b/c", ""}));
    EXPECT_TRUE(store->boolean("B"));
    EXPECT_EQ(store->integer("I"), -42);
    ASSERT_TRUE(store->date("D"));
    EXPECT_NEAR(std::chrono::duration<double>(*store->date("D") - when).count(), 0.0, 1e-3);

    EXPECT_TRUE(store->setString("", "S").ok());
    EXPECT_EQ(store->string("S"), "") << "an empty string is a value, not absence";
    EXPECT_TRUE(store->setStringArray({}, "A").ok());
    EXPECT_EQ(store->stringArray("A"), std::vector<std::string>{});
}

TEST_F(StoreTest, AbsentAndMistypedReads) {
    EXPECT_EQ(store->string("missing"), std::nullopt);
    EXPECT_EQ(store->stringArray("missing"), std::nullopt);
    EXPECT_FALSE(store->boolean("missing"));
    EXPECT_EQ(store->integer("missing"), 0);
    EXPECT_EQ(store->date("missing"), std::nullopt);

    EXPECT_TRUE(store->setInteger(7, "number").ok());
    EXPECT_TRUE(store->setString("true", "text").ok());
    EXPECT_TRUE(store->setStringArray({"x"}, "list").ok());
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
    EXPECT_TRUE(store->remove("never-written").ok());
    EXPECT_EQ(store->string("number"), std::nullopt);
}

TEST_F(StoreTest, ForeignRowsOfUnknownShapeReadAsAbsent) {
    // Another tool may have written rows we do not understand.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "defaults.sqlite3").c_str(), &db), SQLITE_OK);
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

TEST_F(StoreTest, DeeplyNestedArraysReadAsAbsent) {
    // Another program may write anything: nesting far past any list's is
    // malformed, and costs no more than reading the text.
    const std::string deep = "[\"a\"," + std::string(500000, '[') + std::string(500000, ']') + "]";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "defaults.sqlite3").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO defaults VALUES('deep','array',?)", -1, &insert, nullptr), SQLITE_OK);
    sqlite3_bind_text(insert, 1, deep.c_str(), static_cast<int>(deep.size()), SQLITE_TRANSIENT);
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
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, type, quote(value) FROM defaults ORDER BY key", -1, &stmt, nullptr),
              SQLITE_OK);
    std::vector<std::string> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < 3; ++i) {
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
    test::ScopedSettingsRoot root;
    auto opened = platform::openSuite("group.org.example.App");
    ASSERT_TRUE(opened.store) << opened.error;
    const auto file = root.path() / "group.org.example.App" / "defaults.sqlite3";
    EXPECT_EQ(platform::suiteDatabasePath("group.org.example.App"), file);
    struct stat info {};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(opened.store->setString("x", "k").ok());  // creates the write-ahead log too
    for (const auto& path : {file, std::filesystem::path(file.string() + "-wal")}) {
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << path;
    }

    for (const char* bad : {"", ".", "..", "a/b", "../escape"})
        EXPECT_FALSE(platform::openSuite(bad).store) << bad;
}

TEST(StoreLocation, UnopenableStoreReportsWhy) {
    test::TemporaryDirectory dir;
    test::writeFile(dir.path() / "not-a-dir", "file");
    auto opened = platform::openStoreAt(dir.path() / "not-a-dir" / "defaults.sqlite3");
    EXPECT_FALSE(opened.store);
    EXPECT_FALSE(opened.error.empty());

    test::writeFile(dir.path() / "garbage.sqlite3", std::string(4096, 'x'));
    opened = platform::openStoreAt(dir.path() / "garbage.sqlite3");
    EXPECT_FALSE(opened.store) << "a file that is not a database is refused, not overwritten";
}

TEST(StoreLocation, AStoreOpenToOthersIsMadePrivate) {
    test::TemporaryDirectory dir;
    const auto folder = dir.path() / "suite";
    const auto database = folder / "defaults.sqlite3";
    { auto created = platform::openStoreAt(database); ASSERT_TRUE(created.store); }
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
    EXPECT_EQ(SharedDefaults::extensionSuiteName("a.Extension.b.Extension"), "group.a.b");
    EXPECT_EQ(SharedDefaults::extensionSuiteName("a.extension"), "group.a.extension") << "case-sensitive";

    test::ScopedSettingsRoot root;
    auto app = SharedDefaults::openForApp("org.example.App");
    auto extension = SharedDefaults::openForExtension("org.example.App.Extension");
    ASSERT_TRUE(app.store && extension.store) << app.error << extension.error;
    EXPECT_TRUE(app.store->setString("[]", "ExtensionPresets").ok());
    EXPECT_TRUE(app.store->synchronize().ok());
    EXPECT_EQ(extension.store->string("ExtensionPresets"), "[]");
}

TEST(SharedDefaultsSuite, AnUnopenableStoreIsAnErrorForTheCaller) {
    test::TemporaryDirectory dir;
    test::writeFile(dir.path() / "blocker", "file");
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "blocker").c_str(), 1);
    const auto opened = SharedDefaults::openForExtension("org.example.App.Extension");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_FALSE(opened.store);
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
    for (int writer = 0; writer < 2; ++writer) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            auto opened = platform::openStoreAt(file);
            if (!opened.store) ::_exit(2);
            for (int i = 0; i < kWrites; ++i) {
                EXPECT_TRUE(opened.store->setInteger(i, writerKey(writer, i)).ok());
                EXPECT_TRUE(opened.store->setString(std::to_string(writer), "shared").ok());
                if (i % 50 == 0 && !opened.store->synchronize()) ::_exit(3);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    auto store = test::openTemporaryStore(dir.path());
    for (int writer = 0; writer < 2; ++writer)
        for (int i = 0; i < kWrites; ++i)
            ASSERT_EQ(store->integer(writerKey(writer, i)), i);
    EXPECT_TRUE(store->string("shared") == "0" || store->string("shared") == "1");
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
    for (int round = 0; round < 2; ++round) {
        auto store = test::openTemporaryStore(dir.path());
        EXPECT_TRUE(store->setString("value " + std::to_string(round), "key").ok());
        EXPECT_EQ(store->string("key"), "value " + std::to_string(round));
    }
    ASSERT_TRUE(std::filesystem::exists(wal)) << "the log is kept for the next process";
    EXPECT_EQ(std::filesystem::file_size(wal), 0u);
    auto reopened = test::openTemporaryStore(dir.path());
    EXPECT_EQ(reopened->string("key"), "value 1");
}

} // namespace
} // namespace vesmara
