#include "support/TestSupport.h"

#include "Model/JsonCoding.h"
#include "Platform/Bundle.h"
#include "Updates/Proposals.h"

#include <gtest/gtest.h>

namespace vesmara::test {
namespace {

using updates::CachedUserAgents;
using updates::PendingPresetUpdate;

Preset preset(std::string name, std::string userAgent) {
    Preset p;
    p.name = std::move(name);
    p.imageName = "icon";
    p.userAgent = std::move(userAgent);
    p.isBuiltIn = true;
    return p;
}

std::vector<Preset> fixturePresets() {
    auto text = platform::readFile(testData("updates/Presets.json"));
    EXPECT_TRUE(text);
    auto presets = json::decodePresets(std::string_view(text.value_or("")));
    EXPECT_TRUE(presets);
    return presets.value_or(std::vector<Preset>{});
}

std::vector<std::string> names(const std::vector<PendingPresetUpdate>& updates) {
    std::vector<std::string> out;
    for (const auto& update : updates) out.push_back(update.presetName);
    return out;
}

TEST(ProposeUpdate, RewritesEveryMatchAndReadsTheCurrentVersion) {
    struct Case {
        std::string name;
        std::string userAgent;
        CachedUserAgents cache;
        std::string version;
        std::string updatedVersion;
        std::optional<std::string> rewritten;  // nothing: no proposal
        std::string currentVersion;
        bool downgrade = false;
    };
    const std::string presetName = "Google Chrome 125 (macOS)";
    const Case cases[] = {
        {"a reduced token stays reduced", "A Chrome/120.0.0.0 B", {}, "131.0.6778.85", "131", "A Chrome/131.0.0.0 B",
         "120"},
        {"a full token gets the full version", "A Chrome/120.0.6099.109 B", {}, "131.0.6778.85", "131",
         "A Chrome/131.0.6778.85 B", "120"},
        {"each token keeps its own form", "Chrome/120.0.0.0 x Chrome/120.0.6099.1", {}, "131.0.6778.85", "131",
         "Chrome/131.0.0.0 x Chrome/131.0.6778.85", "120"},
        {"a reduced token of the same major changes nothing", "A Chrome/131.0.0.0 B", {}, "131.0.6778.85", "131",
         std::nullopt, ""},
        {"token twice", "Chrome/119.1 x Chrome/119.2", {}, "131.0", "131", "Chrome/131.0 x Chrome/131.0", "119"},
        {"no token", "Mozilla/5.0 Version/4.0 Safari", {}, "131.0", "131", std::nullopt, ""},
        {"same version already", "A Chrome/131.0.6778.85", {}, "131.0.6778.85", "131", std::nullopt, ""},
        {"lower version is still proposed, as a downgrade", "A Chrome/131.0.1", {}, "130.0.9", "130", "A Chrome/130.0.9",
         "131", true},
        {"lower build of the same major", "A Chrome/131.0.6778.85", {}, "131.0.6778.9", "131", "A Chrome/131.0.6778.9",
         "131", true},
        {"same version written longer is no downgrade", "A Chrome/131.0", {}, "131.0.0.0", "131", "A Chrome/131.0.0.0",
         "131"},
        {"prefix without digits after it", "A Chrome/.5 B", {}, "131.0", "131", "A Chrome/131.0 B", "?"},
        {"cached user agent is the current one",
         "A Chrome/120.0",
         {{presetName, "A Chrome/125.0 cached"}},
         "131.0",
         "131",
         "A Chrome/131.0 cached",
         "125"},
        {"cached user agent already current", "A Chrome/120.0", {{presetName, "A Chrome/131.0"}}, "131.0", "131",
         std::nullopt, ""},
        {"cache of another preset is ignored", "A Chrome/120.0", {{"Other", "A Chrome/131.0"}}, "131.0", "131",
         "A Chrome/131.0", "120"},
        {"replacement is literal text", "A Chrome/1.0", {}, R"(2\1$0&)", "2", R"(A Chrome/2\1$0&)", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto proposal = updates::proposeUpdate(preset(presetName, c.userAgent), c.cache, "Chrome/[0-9.]+", "Chrome/",
                                               c.version, c.updatedVersion);
        if (!c.rewritten) {
            EXPECT_FALSE(proposal);
            continue;
        }
        ASSERT_TRUE(proposal);
        const auto cached = c.cache.find(presetName);
        EXPECT_EQ(*proposal, (PendingPresetUpdate{presetName, "icon", c.currentVersion, c.updatedVersion,
                                                  *c.rewritten, c.downgrade, c.version,
                                                  cached != c.cache.end() ? cached->second : c.userAgent}));
    }
}

TEST(ProposeUpdate, TheShippedPresetsGetTheFormsRealBrowsersSend) {
    // The data file's own user agents, from sources reporting Chrome
    // 150.0.7820.55 and Edge 150.0.3600.41.
    auto text = platform::readFile(testData("../../Vesmara/Resources/Presets.json"));
    ASSERT_TRUE(text);
    auto presets = json::decodePresets(std::string_view(*text));
    ASSERT_TRUE(presets);
    for (auto& p : *presets) p.isBuiltIn = true;
    const auto chrome = updates::chromeProposals(*presets, {}, {{"mac", {"150.0.7820.55", 150}}, {"android", {"150.0.7820.60", 150}}});
    const auto edge = updates::edgeProposals(*presets, {}, {"150.0.3600.41", "150.0.3600.50", "150.0.3600.52"});
    const auto appStore = updates::appStoreProposals(*presets, {}, {{"535886823", "150.0.7820.70"}});
    std::map<std::string, std::string> proposed;
    for (const auto* found : {&chrome, &edge, &appStore})
        for (const auto& update : found->updates) proposed[update.presetName] = update.updatedUserAgent;
    auto has = [&](const std::string& name, const std::string& part) {
        ASSERT_TRUE(proposed.count(name)) << name;
        EXPECT_NE(proposed[name].find(part), std::string::npos) << proposed[name];
    };
    has("Google Chrome 144 (macOS)", "Chrome/150.0.0.0 Safari/537.36");
    has("Google Chrome 145 (Android)", "Chrome/150.0.0.0 Mobile Safari/537.36");
    has("Microsoft Edge 144 (macOS)", "Chrome/150.0.0.0 Safari/537.36 Edg/150.0.0.0");
    has("Microsoft Edge 144 (Android)", "Chrome/150.0.0.0 Mobile Safari/537.36 EdgA/150.0.0.0");
    has("Microsoft Edge 144 (iOS)", "EdgiOS/150.0.3600.52 ");
    has("Google Chrome 145 (iOS)", "CriOS/150.0.7820.70 ");
}

TEST(ProposeUpdate, CurrentVersionEscapesThePrefix) {
    // "." in a prefix is literal when looking for the current version.
    auto proposal = updates::proposeUpdate(preset("p", "AxB/9 A.B/7"), {}, "A\\.B/[0-9]+", "A.B/", "8", "8");
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->currentVersion, "7");
    EXPECT_EQ(proposal->updatedUserAgent, "AxB/9 A.B/8");
}

TEST(MajorVersion, IsTheTextBeforeTheFirstDot) {
    EXPECT_EQ(updates::majorVersion("131.0.2903.86"), "131");
    EXPECT_EQ(updates::majorVersion("345"), "345");
    EXPECT_EQ(updates::majorVersion(".5"), "");
    EXPECT_EQ(updates::majorVersion(""), "");
}

TEST(SourceRules, EachSourceTouchesOnlyItsOwnPresetsAndTokens) {
    const auto presets = fixturePresets();
    ASSERT_FALSE(presets.empty());

    auto appStore = updates::appStoreProposals(
        presets, {}, {{"535886823", "131.0.6778.73"}, {"1288723196", "131.2903.70"}, {"284815942", "345.1"}});
    EXPECT_EQ(names(appStore.updates), (std::vector<std::string>{"Google Chrome 125 (iOS)", "Microsoft Edge 125 (iOS)",
                                                         "Google App 340 (iOS)"}));
    // Only the row's own token changes; the Chrome/ token of the Google App stays.
    EXPECT_NE(appStore.updates[2].updatedUserAgent.find("GSA/345.1 Mobile"), std::string::npos);
    EXPECT_NE(appStore.updates[2].updatedUserAgent.find("Chrome/99.0"), std::string::npos);
    EXPECT_EQ(appStore.updates[2].updatedVersion, "345");

    updates::ChromeVersions chrome{{"mac", {"131.0.6778.85", 131}}, {"android", {"131.0.6778.81", 131}},
                                   {"ios", {"131.0.6778.73", 131}}};
    auto chromeOnes = updates::chromeProposals(presets, {}, chrome);
    // Table order (mac, then android), file order within a row; the Legacy
    // preset has no Chrome/ token, Edge and Google App names never qualify.
    EXPECT_EQ(names(chromeOnes.updates), (std::vector<std::string>{"Google Chrome 125 (macOS)", "Google Chrome Twice (macOS)",
                                                           "Google Chrome 125 (Android)",
                                                           "Google Chrome Odd (Android)"}));
    EXPECT_EQ(chromeOnes.updates[0].updatedVersion, "131");
    // The reduced token gets the major alone; the whole build goes beside it.
    EXPECT_NE(chromeOnes.updates[0].updatedUserAgent.find("Chrome/131.0.0.0 Safari"), std::string::npos);
    EXPECT_EQ(chromeOnes.updates[0].fullVersion, "131.0.6778.85");

    auto edge = updates::edgeProposals(presets, {}, {"131.0.2903.86", "131.0.2903.87", "131.0.2903.87"});
    EXPECT_EQ(names(edge.updates), (std::vector<std::string>{"Microsoft Edge 125 (macOS)", "Microsoft Edge 125 (Android)",
                                                     "Microsoft Edge 125 (iOS)"}));
    // The Chrome/ token inside an Edge user agent moves to Edge's major, in
    // the reduced form; the Edge tokens keep theirs (full in this file).
    EXPECT_NE(edge.updates[0].updatedUserAgent.find("Chrome/131.0.0.0 Safari/537.36 Edg/131.0.2903.86"), std::string::npos);
    EXPECT_NE(edge.updates[1].updatedUserAgent.find("Chrome/131.0.0.0 Mobile Safari/537.36 EdgA/131.0.2903.87"),
              std::string::npos);
    EXPECT_NE(edge.updates[2].updatedUserAgent.find("Version/17.0 EdgiOS/131.0.2903.87 "), std::string::npos);

    auto desktopOnly = updates::edgeProposals(presets, {}, {"131.0.2903.86", std::nullopt, std::nullopt});
    EXPECT_EQ(names(desktopOnly.updates), (std::vector<std::string>{"Microsoft Edge 125 (macOS)"}));
    EXPECT_TRUE(updates::chromeProposals(presets, {}, {{"win", {"131.0", 131}}}).updates.empty());
}

TEST(Deduplication, LastProposalWinsAndWinnersKeepTheirOrder) {
    auto update = [](std::string name, std::string userAgent) {
        return PendingPresetUpdate{std::move(name), "i", "1", "2", std::move(userAgent)};
    };
    auto result = updates::deduplicated({update("A", "a1"), update("B", "b1"), update("A", "a2"), update("C", "c1"),
                                         update("B", "b2")});
    EXPECT_EQ(result, (std::vector<PendingPresetUpdate>{update("A", "a2"), update("C", "c1"), update("B", "b2")}));
    EXPECT_TRUE(updates::deduplicated({}).empty());
}

} // namespace
} // namespace vesmara::test
