#include "Platform/OsVersion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vesmara::platform {
namespace {

class ScopedOsVersion {
public:
    explicit ScopedOsVersion(const char* value) {
        if (const char* old = std::getenv("VESMARA_OS_VERSION")) previous_ = old;
        if (value)
            ::setenv("VESMARA_OS_VERSION", value, 1);
        else
            ::unsetenv("VESMARA_OS_VERSION");
    }
    ~ScopedOsVersion() {
        if (previous_)
            ::setenv("VESMARA_OS_VERSION", previous_->c_str(), 1);
        else
            ::unsetenv("VESMARA_OS_VERSION");
    }

private:
    std::optional<std::string> previous_;
};

TEST(OsVersion, ParsesVersionTexts) {
    struct Case {
        const char* text;
        std::optional<OsVersion> expected;
    };
    const Case cases[] = {
        {"18.5", OsVersion{18, 5, 0}},
        {"18.5.1", OsVersion{18, 5, 1}},
        {"26", OsVersion{26, 0, 0}},
        {"6.1.0-18-amd64", OsVersion{6, 1, 0}},
        {"12 (bookworm)", OsVersion{12, 0, 0}},
        {"18.", OsVersion{18, 0, 0}},
        {"1.2.3.4", OsVersion{1, 2, 3}},
        {"", std::nullopt},
        {"v18", std::nullopt},
        {"-1", std::nullopt},
        {"latest", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseOsVersion(c.text), c.expected) << c.text;
}

TEST(OsVersion, EnvironmentPinsTheVersionAndIsReadAfreshEachCall) {
    {
        ScopedOsVersion pinned("18.5");
        EXPECT_EQ(currentOsVersion(), (OsVersion{18, 5, 0}));
        EXPECT_FALSE(isAtLeast26());
        EXPECT_TRUE(isOsVersionAtLeast({18, 4, 9}));
        EXPECT_FALSE(isOsVersionAtLeast({18, 5, 1}));
    }
    {
        ScopedOsVersion pinned("26.0.1");
        EXPECT_EQ(currentOsVersion(), (OsVersion{26, 0, 1}));
        EXPECT_TRUE(isAtLeast26());
    }
}

TEST(OsVersion, UnusableOverrideFallsBackToTheSystem) {
    OsVersion system;
    {
        ScopedOsVersion unset(nullptr);
        system = currentOsVersion();
    }
    ScopedOsVersion garbage("not-a-version");
    EXPECT_EQ(currentOsVersion(), system);
    EXPECT_GT(system.majorVersion, 0);
}

} // namespace
} // namespace vesmara::platform
