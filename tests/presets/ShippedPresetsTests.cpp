// Checks the data file we ship to users.

#include "Platform/Bundle.h"
#include "Presets/PresetStore.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <set>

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

} // namespace
} // namespace vesmara
