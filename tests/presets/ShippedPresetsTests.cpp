// Checks the data file we ship to users.

#include "Platform/Bundle.h"
#include "Presets/PresetStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <re2/re2.h>

#include <cstdlib>
#include <set>
#include <string_view>

namespace vesmara {
namespace {

// Which token carries the version of a name that follows updates.
std::string expectedToken(const std::string& name) {
    auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
    const bool edge = has("Edge") && !has("EdgeHTML");
    if (has("Chrome") && has("(iOS)")) return "CriOS/";
    if (edge && has("(iOS)")) return "EdgiOS/";
    if (has("Google App")) return "GSA/";
    if (has("Chrome")) return "Chrome/";
    if (edge) return has("(Android)") ? "EdgA/" : "Edg/";
    return "";
}

TEST(ShippedPresets, ReadAndFollowTheVersionRules) {
    platform::Bundle bundle("org.vesmara.Vesmara", VESMARA_APP_RESOURCES);
    auto presets = loadShippedPresets(bundle);
    ASSERT_TRUE(presets) << "Presets.json must read as a preset array";

    std::set<std::string> names, ids;
    for (const auto& preset : *presets) {
        EXPECT_TRUE(names.insert(preset.name).second) << "duplicate name " << preset.name;
        ids.insert(preset.id.text());
    }
    EXPECT_EQ(ids.size(), presets->size()) << "every entry carries its own fixed id";
    for (const auto& name : PresetStore::defaultVisiblePresetNames()) EXPECT_TRUE(names.contains(name)) << name;

    // The same text read twice keeps its ids: they are fixed in the file.
    auto again = loadShippedPresets(bundle);
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)[0].id, (*presets)[0].id);

    static const RE2 digitRun(R"(\d+)");
    for (const auto& preset : *presets) {
        const std::string token = expectedToken(preset.name);
        if (token.empty()) continue;
        re2::StringPiece input(preset.name);
        std::string digits;
        int runs = 0;
        while (RE2::FindAndConsume(&input, R"((\d+))", &digits)) ++runs;
        ASSERT_EQ(runs, 1) << preset.name << " must carry its major version as its only number";
        EXPECT_NE(preset.userAgent.find(token + digits + "."), std::string::npos)
            << preset.name << " needs " << token << digits << " in its user agent";
        EXPECT_EQ(versionedName(preset.name, preset.userAgent), preset.name) << "stable under its own user agent";
    }
    const auto& first = presets->front();
    EXPECT_EQ(first.name, "Default (Don't Change)");
    EXPECT_TRUE(first.userAgent.empty());
}

// The iOS presets carry the release of the system they imitate, never the
// numbers of the Linux distribution the app runs on; the environment may ask
// for another release.
TEST(ShippedPresets, PublishedIosUserAgentsCarryTheImitatedRelease) {
    platform::Bundle bundle("org.vesmara.Vesmara", VESMARA_APP_RESOURCES);
    auto safariUserAgent = [&] {
        test::TemporaryDirectory storeDir;
        auto defaults = test::openTemporaryStore(storeDir.path());
        PresetStore store(*defaults, bundle);
        const auto list = nlohmann::json::parse(defaults->string("ExtensionPresets").value_or("[]"));
        for (const auto& entry : list)
            if (entry.value("name", "") == "Safari (iOS)") return entry.value("userAgent", "");
        return std::string();
    };
    struct Case {
        const char* environment;
        std::string iosToken;
        std::string versionToken;
    } cases[] = {
        {nullptr, "iPhone OS 26_2 like Mac OS X", "Version/26.2 "},
        {"18.5", "iPhone OS 18_5 like Mac OS X", "Version/18.5 "},
        {"41", "iPhone OS 41_0 like Mac OS X", "Version/41.0 "},
        {"not a version", "iPhone OS 26_2 like Mac OS X", "Version/26.2 "},
    };
    if (std::string_view(VESMARA_PRESET_OS_VERSION) != "26.2")
        GTEST_SKIP() << "the cases assume the default build setting, not " << VESMARA_PRESET_OS_VERSION;
    for (const auto& c : cases) {
        if (c.environment)
            ::setenv("VESMARA_OS_VERSION", c.environment, 1);
        else
            ::unsetenv("VESMARA_OS_VERSION");
        const std::string userAgent = safariUserAgent();
        EXPECT_NE(userAgent.find(c.iosToken), std::string::npos) << userAgent;
        EXPECT_NE(userAgent.find(c.versionToken), std::string::npos) << userAgent;
        EXPECT_EQ(userAgent.find('%'), std::string::npos) << userAgent;
    }
    ::unsetenv("VESMARA_OS_VERSION");
}

} // namespace
} // namespace vesmara
