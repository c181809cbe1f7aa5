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
    const char* root = std::getenv("VESMARA_TEST_DATA");
    return std::filesystem::path(root ? root : "tests/data") / relative;
}

std::filesystem::path builtExecutable(const std::string& name) {
    const char* root = std::getenv("VESMARA_BINARY_DIR");
    return std::filesystem::path(root ? root : ".") / "bin" / name;
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace vesmara::test
