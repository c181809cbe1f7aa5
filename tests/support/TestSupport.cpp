#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

namespace vesmara::test {

TemporaryDirectory::TemporaryDirectory() {
    std::random_device device;
    for (;;) {
        path_ = std::filesystem::temp_directory_path() / ("vesmara-test-" + std::to_string(device()));
        if (std::filesystem::create_directory(path_)) break;
    }
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ScopedSettingsRoot::ScopedSettingsRoot() {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
        previous_ = old;
        hadPrevious_ = true;
    }
    ::setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
}

ScopedSettingsRoot::~ScopedSettingsRoot() {
    if (hadPrevious_)
        ::setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

std::unique_ptr<platform::KeyValueStore> openTemporaryStore(const std::filesystem::path& directory,
                                                            const std::string& name) {
    auto opened = platform::openStoreAt(directory / name);
    EXPECT_TRUE(opened.store) << opened.error;
    return std::move(opened.store);
}

std::filesystem::path testData(const std::string& relative) {
    return std::filesystem::path(VESMARA_TEST_DATA_DIR) / relative;
}

std::filesystem::path builtExecutable(const std::string& name) {
    return std::filesystem::path(VESMARA_BUILD_DIR) / "bin" / name;
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace vesmara::test

#include <sched.h>
#include <sqlite3.h>

#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vesmara::test {

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input,
                         const std::vector<std::string>& environment, const std::function<bool()>& inChild) {
    TemporaryDirectory io;
    const auto in = io.path() / "stdin", out = io.path() / "stdout", err = io.path() / "stderr";
    writeFile(in, input);
    // Everything the child needs is made before fork: callers run programs
    // from several threads at once, and a child of a threaded process may
    // only make async-signal-safe calls before exec (an allocation there can
    // wait forever for a lock another thread held at the fork).
    // The environment with each extra entry ("NAME=value") in place of the
    // one of its name; the last of two with one name wins.
    std::vector<std::string> environmentEntries;
    for (char** entry = environ; *entry; ++entry) environmentEntries.emplace_back(*entry);
    for (const auto& extra : environment) {
        const auto name = extra.substr(0, extra.find('=') + 1);
        std::erase_if(environmentEntries, [&](const std::string& entry) { return entry.starts_with(name); });
        environmentEntries.push_back(extra);
    }
    std::vector<char*> envp;
    for (auto& entry : environmentEntries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int inFd = ::open(in.c_str(), O_RDONLY);
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (inFd < 0 || outFd < 0 || errFd < 0) ::_exit(127);
        ::dup2(inFd, 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        if (inChild && !inChild()) ::_exit(ReadOnlyView::unavailable);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ProcessResult result;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    result.standardOutput = readFile(out);
    result.standardError = readFile(err);
    return result;
}

std::string frame(const std::string& body) {
    const auto length = static_cast<std::uint32_t>(body.size());
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes + body;
}

std::vector<std::string> unframe(const std::string& stream) {
    std::vector<std::string> bodies;
    std::size_t at = 0;
    while (at < stream.size()) {
        std::uint32_t length = 0;
        if (stream.size() - at < sizeof length) {
            ADD_FAILURE() << "stream ends inside a frame length";
            break;
        }
        std::memcpy(&length, stream.data() + at, sizeof length);
        at += sizeof length;
        if (stream.size() - at < length) {
            ADD_FAILURE() << "stream ends inside a frame";
            break;
        }
        bodies.push_back(stream.substr(at, length));
        at += length;
    }
    return bodies;
}

void writeForeignRow(const std::filesystem::path& databaseFile, const std::string& key, const std::string& type,
                     const std::string& value) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(databaseFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << databaseFile;
    sqlite3_busy_timeout(db, 15000);
    const std::string sql = "INSERT INTO defaults(key, type, value) VALUES(?1, " + type + ", " + value +
                            ") ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

ReadOnlyView::ReadOnlyView(const std::filesystem::path& folder)
    : folder_(folder.string()),
      uidMap_("0 " + std::to_string(::geteuid()) + " 1"),
      gidMap_("0 " + std::to_string(::getegid()) + " 1"),
      asRoot_(::geteuid() == 0) {
    // A remount keeps the flags it was given: in a user namespace, dropping
    // one the folder's file system has (nosuid, an atime choice) is refused.
    struct statvfs info {};
    if (::statvfs(folder_.c_str(), &info) != 0) return;
    const std::pair<unsigned long, unsigned long> kept[] = {
        {ST_NOSUID, MS_NOSUID}, {ST_NODEV, MS_NODEV}, {ST_NOEXEC, MS_NOEXEC},
        {ST_NOATIME, MS_NOATIME}, {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME}};
    for (const auto& [has, flag] : kept)
        if (info.f_flag & has) remountFlags_ |= flag;
}

namespace {
bool writeText(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}
} // namespace

bool ReadOnlyView::enter() const {
    if (asRoot_) {
        if (::unshare(CLONE_NEWNS) != 0) return false;
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        if (!writeText("/proc/self/setgroups", "deny") || !writeText("/proc/self/uid_map", uidMap_) ||
            !writeText("/proc/self/gid_map", gidMap_))
            return false;
    }
    // Nothing of what follows reaches the other mount namespaces.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0 &&
           ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | remountFlags_, nullptr) == 0;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace vesmara::test
