#pragma once

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace vesmara::test {

// Runs vesmara-cli (and the native host) against a private settings folder.
class CliTest : public ::testing::Test {
protected:
    TemporaryDirectory config;
    std::vector<std::string> environment{"XDG_CONFIG_HOME=" + config.path().string(), "VESMARA_OS_VERSION=18.5"};

    ProcessResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), builtExecutable("vesmara-cli").string());
        return runProcess(args, "", environment);
    }

    // Sends one message to the native host and returns its reply frame.
    std::string host(const std::string& message) {
        auto result = runProcess({builtExecutable("vesmara-extension").string()}, frame(message), environment);
        auto replies = unframe(result.standardOutput);
        return replies.size() == 1 ? replies[0] : std::string();
    }

    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> result;
        std::size_t start = 0;
        for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start = end + 1) )
            result.push_back(text.substr(start, end - start));
        return result;
    }

    static std::vector<std::string> firstColumn(const std::string& text) {
        std::vector<std::string> result;
        for (const auto& line : lines(text)) result.push_back(line.substr(0, line.find('\t')));
        return result;
    }
};

} // namespace vesmara::test
