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

#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vesmara::test {

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input,
                         const std::vector<std::string>& environment) {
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

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace vesmara::test
