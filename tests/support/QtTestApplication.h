#pragma once

// One offscreen Qt application for the whole test program (the clipboard,
// fonts and QML need one). Include it once per test program.

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <memory>

namespace vesmara::test {

class QtTestApplication : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "vesmara_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

inline const auto* const qtTestApplication = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

} // namespace vesmara::test
