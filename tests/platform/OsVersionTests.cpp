/*
 * Checks how version text is parsed and how the VESMARA_OS_VERSION environment variable steers the
 * version functions. ScopedOsVersion sets or clears that variable for one scope, so a case has to
 * create it before asking for a version. The variable belongs to the whole process, which is why
 * its former value is put back when the scope ends.
 */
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
        // A later setenv or unsetenv may invalidate the pointer from getenv, so the text is copied
        // before the variable changes.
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
        // The extra parentheses keep the macro from splitting the braced value at its commas.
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
        // Without this, a value inherited from the shell would pass for the system's own version.
        ScopedOsVersion unset(nullptr);
        system = currentOsVersion();
    }
    ScopedOsVersion garbage("not-a-version");
    EXPECT_EQ(currentOsVersion(), system);
    EXPECT_GT(system.majorVersion, 0);
}

// The placeholders take the imitated Apple release and the control forms
// follow only what is asked for: the distribution's own numbers (Debian 12,
// Fedora 41, a 6.x kernel) decide neither.
TEST(OsVersion, PresetsAndControlFormsIgnoreTheDistribution) {
    const OsVersion shipped = shippedPresetOsVersion();
    EXPECT_GE(shipped.majorVersion, 26);
    struct Case {
        const char* environment;
        OsVersion preset;
        bool newerControls;
    } cases[] = {
        {nullptr, shipped, false},
        {"", shipped, false},
        {"not-a-version", shipped, false},
        {"18.5", {18, 5, 0}, false},
        {"25.9.9", {25, 9, 9}, false},
        {"26", {26, 0, 0}, true},
        {"41.1", {41, 1, 0}, true},
    };
    for (const auto& c : cases) {
        ScopedOsVersion pinned(c.environment);
        const char* label = c.environment ? c.environment : "(unset)";
        EXPECT_EQ(presetOsVersion(), c.preset) << label;
        EXPECT_EQ(isAtLeast26(), c.newerControls) << label;
        // True only when the variable holds a readable version. Unset gives false although the
        // shipped preset version is 26 or later, so the two answers come from different sources.
        EXPECT_EQ(isOsVersionAtLeast({18, 0, 0}), c.environment && requestedOsVersion().has_value()) << label;
    }
}

} // namespace
} // namespace vesmara::platform
