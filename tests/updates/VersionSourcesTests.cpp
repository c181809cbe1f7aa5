#include "LoopbackServer.h"
#include "support/TestSupport.h"

#include "Platform/Bundle.h"
#include "Updates/VersionSources.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace vesmara::test {
namespace {

using updates::ChromeVersionEntry;
using updates::Endpoints;
using updates::FetchError;
using updates::VersionSources;
using Kind = FetchError::Kind;

std::string fixture(const std::string& name) {
    auto text = platform::readFile(testData("updates/" + name));
    EXPECT_TRUE(text) << "missing fixture " << name;
    return text.value_or("");
}

class VersionSourcesTest : public ::testing::Test {
protected:
    LoopbackServer server;
    platform::CurlHttpClient client{platform::CurlHttpClientOptions{.stallTimeout = std::chrono::seconds(5)}};

    Endpoints endpoints() const {
        return Endpoints{server.url("/chrome"), server.url("/edge-desktop"), server.url("/edge-mobile"),
                         server.url("/lookup")};
    }
    VersionSources sources() const { return VersionSources(endpoints(), client); }

    static std::string lookupTarget(std::string_view id) { return "/lookup?id=" + std::string(id); }
};

TEST(Endpoints, BuildDefaultsKeepTheFixedPaths) {
    const auto defaults = Endpoints::fromBuild();
    auto endsWith = [](const std::string& text, std::string_view end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    EXPECT_TRUE(endsWith(defaults.chromeVersionsURL, "/data/stable/all/version/latest.json"));
    EXPECT_TRUE(endsWith(defaults.edgeDesktopReleaseNotesURL, "/en-us/deployedge/microsoft-edge-relnote-stable-channel"));
    EXPECT_TRUE(endsWith(defaults.edgeMobileReleaseNotesURL,
                         "/en-us/deployedge/microsoft-edge-relnote-mobile-stable-channel"));
    EXPECT_TRUE(endsWith(defaults.appStoreLookupURL, "/lookup"));
}

TEST(SourceTables, RowsInTheirOrder) {
    ASSERT_EQ(updates::iOSAppMappings.size(), 3u);
    EXPECT_EQ(updates::iOSAppMappings[0].appStoreId, "535886823");
    EXPECT_EQ(updates::iOSAppMappings[1].versionPattern, "EdgiOS/[0-9.]+");
    EXPECT_EQ(updates::iOSAppMappings[2].presetNamePrefix, "Google App");
    EXPECT_EQ(updates::chromePlatforms[0].key, "mac");
    EXPECT_EQ(updates::chromePlatforms[1].nameToken, "(Android)");
    EXPECT_EQ(updates::edgeChannels[0].versionFrom, updates::EdgeChannel::Feed::desktop);
    EXPECT_EQ(updates::edgeChannels[2].versionPrefix, "EdgiOS/");
}

// A fetch either gives the expected version or fails with the expected kind.
void expectOutcome(const updates::FetchResult<std::string>& result, const std::optional<std::string>& version,
                   FetchError::Kind failure) {
    if (version) {
        ASSERT_TRUE(result.ok()) << result.error().message;
        EXPECT_EQ(result.value(), *version);
    } else {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, failure);
    }
}

TEST_F(VersionSourcesTest, ChromeVersionsDecodeStrictly) {
    struct Case {
        std::string name;
        std::string body;
        std::optional<std::size_t> entries;  // nothing: decoding fails
    };
    const Case cases[] = {
        {"extra members and platforms", fixture("chrome-versions.json"), 5},
        {"no mac member", fixture("chrome-without-mac.json"), 2},
        {"one member without milestone", fixture("chrome-missing-milestone.json"), std::nullopt},
        {"empty object", "{}", 0},
        {"version is a number", R"({"mac":{"version":131,"milestone":131}})", std::nullopt},
        {"milestone is text", R"({"mac":{"version":"131.0","milestone":"131"}})", std::nullopt},
        {"milestone is fractional", R"({"mac":{"version":"131.0","milestone":131.5}})", std::nullopt},
        {"member is not an object", R"({"mac":"131.0"})", std::nullopt},
        {"top level is an array", R"([{"version":"131.0","milestone":131}])", std::nullopt},
        {"not JSON", "<html>", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.serve("/chrome", respond(200, c.body, "application/json"));
        auto result = sources().fetchChromeVersions();
        if (!c.entries) {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().kind, Kind::decoding);
            continue;
        }
        ASSERT_TRUE(result.ok()) << result.error().message;
        EXPECT_EQ(result.value().size(), *c.entries);
    }

    server.serve("/chrome", respond(200, fixture("chrome-versions.json")));
    auto full = sources().fetchChromeVersions();
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full.value().at("mac"), (ChromeVersionEntry{"131.0.6778.86", 131}));
    EXPECT_EQ(full.value().at("android"), (ChromeVersionEntry{"131.0.6778.81", 131}));

    server.serve("/chrome", respond(200, fixture("chrome-without-mac.json")));
    auto withoutMac = sources().fetchChromeVersions();
    ASSERT_TRUE(withoutMac.ok());
    EXPECT_FALSE(withoutMac.value().contains("mac"));
}

// Replies nested deeper than the bound are malformed, however large.
TEST(VersionReplies, NestingPastTheBoundIsADecodingFailure) {
    const auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    const auto chrome = [](const std::string& extra) {
        return R"({"mac":{"version":"131.0","milestone":131,"x":)" + extra + "}}";
    };
    const auto lookup = [](const std::string& extra) {
        return R"({"resultCount":1,"results":[{"version":"131.0","x":)" + extra + "}]}";
    };
    EXPECT_TRUE(updates::decodeChromeVersions(chrome(nested(62))).ok());
    EXPECT_TRUE(updates::decodeLookupResponse(lookup(nested(61))).ok());
    for (const std::string& extra : {nested(63), std::string(1000000, '['), nested(1000000)}) {
        const auto versions = updates::decodeChromeVersions(chrome(extra));
        ASSERT_FALSE(versions.ok()) << extra.size();
        EXPECT_EQ(versions.error().kind, Kind::decoding);
        const auto reply = updates::decodeLookupResponse(lookup(extra));
        ASSERT_FALSE(reply.ok()) << extra.size();
        EXPECT_EQ(reply.error().kind, Kind::decoding);
    }
}

// The readers keep only the members they look for, so a reply's other
// members may be of any size; what they keep is bounded, with a clear error.
TEST(VersionReplies, OnlyWhatTheReadersKeepIsBounded) {
    std::string members = "{";
    for (int i = 0; i < 200000; ++i) members += (i ? ",\"" : "\"") + std::to_string(i) + "\":[0,1.5,\"x\",null,{}]";
    members += "}";
    const std::string chromeEntry = R"({"version":"131.0","milestone":131})";
    const auto chrome = updates::decodeChromeVersions(R"({"mac":{"version":"131.0","milestone":131,"x":)" + members +
                                                      R"(},"extra":)" + chromeEntry + "}");
    ASSERT_TRUE(chrome.ok()) << chrome.error().message;
    EXPECT_EQ(chrome.value().size(), 2u);
    const auto lookup = updates::decodeLookupResponse(R"({"x":)" + members + R"(,"resultCount":1,"results":[)" +
                                                      R"({"version":"131.0","x":)" + members + "}]}");
    ASSERT_TRUE(lookup.ok()) << lookup.error().message;
    ASSERT_EQ(lookup.value().results.size(), 1u);
    EXPECT_EQ(lookup.value().results[0].version, "131.0");

    auto platforms = [&](std::size_t count) {
        std::string text = "{";
        for (std::size_t i = 0; i < count; ++i) text += (i ? ",\"p" : "\"p") + std::to_string(i) + "\":" + chromeEntry;
        return text + "}";
    };
    auto results = [](std::size_t count) {
        std::string text = R"({"resultCount":1,"results":[)";
        for (std::size_t i = 0; i < count; ++i) text += std::string(i ? "," : "") + R"({"version":"1.0"})";
        return text + "]}";
    };
    EXPECT_TRUE(updates::decodeChromeVersions(platforms(updates::maxChromePlatforms)).ok());
    EXPECT_TRUE(updates::decodeLookupResponse(results(updates::maxLookupResults)).ok());
    const auto tooManyPlatforms = updates::decodeChromeVersions(platforms(updates::maxChromePlatforms + 1));
    ASSERT_FALSE(tooManyPlatforms.ok());
    EXPECT_EQ(tooManyPlatforms.error().kind, Kind::decoding);
    EXPECT_EQ(tooManyPlatforms.error().message, "more than 1000 members");
    const auto tooManyResults = updates::decodeLookupResponse(results(updates::maxLookupResults + 1));
    ASSERT_FALSE(tooManyResults.ok());
    EXPECT_EQ(tooManyResults.error().kind, Kind::decoding);
    EXPECT_EQ(tooManyResults.error().message, "more than 1000 results");
}

// As when the reply is read whole: a member named twice is its last value.
TEST(VersionReplies, AMemberNamedTwiceCountsAsItsLast) {
    struct Case {
        std::string body;
        bool decodes;
    };
    const Case chrome[] = {
        {R"({"mac":"131","mac":{"version":"131.0","milestone":131}})", true},
        {R"({"mac":{"version":"131.0","milestone":131},"mac":[1]})", false},
        {R"({"mac":{"version":"131.0","milestone":131,"milestone":"131"}})", false},
        {R"({"mac":{"version":{},"version":"131.0","milestone":131}})", true},
    };
    for (const auto& c : chrome) EXPECT_EQ(updates::decodeChromeVersions(c.body).ok(), c.decodes) << c.body;
    const Case lookup[] = {
        {R"({"resultCount":1,"results":[{"trackId":1}],"results":[{"version":"2.0"}]})", true},
        {R"({"resultCount":1,"results":[{"version":"2.0"}],"results":{}})", false},
        {R"({"resultCount":"1","resultCount":1,"results":[]})", true},
        {R"({"resultCount":1,"resultCount":1.5,"results":[]})", false},
        {R"({"resultCount":1,"results":[{"version":"2.0","version":[]}]})", false},
    };
    for (const auto& c : lookup) EXPECT_EQ(updates::decodeLookupResponse(c.body).ok(), c.decodes) << c.body;
}

// A version refused for its characters is kept, as sent, for the report of
// versions not used; a member name in a message is made fit to show.
TEST(VersionReplies, ARefusedVersionIsKeptForTheReport) {
    const auto chrome = updates::decodeChromeVersions(R"({"mac\n<b>":{"version":"1.2.3.4.5","milestone":1}})");
    ASSERT_FALSE(chrome.ok());
    EXPECT_EQ(chrome.error().refusedVersion, "1.2.3.4.5");
    EXPECT_EQ(chrome.error().message, "member \"mac??b?\" has no version of digits and dots");
    const auto lookup = updates::decodeLookupResponse(
        R"({"resultCount":1,"results":[{"version":")" + std::string(100, '7') + R"("}]})");
    ASSERT_FALSE(lookup.ok());
    EXPECT_EQ(lookup.error().refusedVersion, std::string(64, '7'));
    EXPECT_FALSE(updates::decodeChromeVersions(R"({"mac":{"version":1,"milestone":1}})").error().refusedVersion);
}

TEST_F(VersionSourcesTest, OnlyStatus200IsAccepted) {
    struct Case {
        Reply reply;
        bool accepted;
    };
    const Case cases[] = {
        {respond((200), ""), true},
        {respond((201), ""), false},
        {respond((204), ""), false},
        {respond((304), ""), false},
        {respond((404), ""), false},
        {respond((500), ""), false},
        {redirectTo("/moved"), true},  // followed to a 200
    };
    const std::string chromeBody = fixture("chrome-versions.json");
    const std::string edgeBody = fixture("edge-desktop.html");
    const std::string lookupBody = fixture("appstore-chrome.json");
    // Each source's body is valid, so only the status decides.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.status);
        const bool redirect = c.reply.status == 302;
        auto serve = [&](const std::string& target, const std::string& body) {
            Reply reply = c.reply;
            if (redirect) {
                reply.headers = {{"Location", target + "-moved"}};
                server.serve(target + "-moved", respond(200, body));
            } else {
                reply.body = body;
            }
            server.serve(target, reply);
        };
        serve("/chrome", chromeBody);
        serve("/edge-desktop", edgeBody);
        serve(lookupTarget("535886823"), lookupBody);

        const auto s = sources();
        auto chrome = s.fetchChromeVersions();
        auto edge = s.fetchEdgeVersion(endpoints().edgeDesktopReleaseNotesURL);
        auto app = s.fetchAppStoreVersion("535886823");
        EXPECT_EQ(chrome.ok(), c.accepted);
        EXPECT_EQ(edge.ok(), c.accepted);
        EXPECT_EQ(app.ok(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(chrome.error().kind, Kind::badServerResponse);
            EXPECT_EQ(edge.error().kind, Kind::badServerResponse);
            EXPECT_EQ(app.error().kind, Kind::badServerResponse);
        }
    }
}

TEST_F(VersionSourcesTest, TransportFailuresCarryTheClientError) {
    Endpoints unreachable = endpoints();
    {
        LoopbackServer closed;
        unreachable.chromeVersionsURL = closed.url("/chrome");
    }
    unreachable.appStoreLookupURL = server.url("/big");

    VersionSources s(unreachable, client);
    auto chrome = s.fetchChromeVersions();
    ASSERT_FALSE(chrome.ok());
    EXPECT_EQ(chrome.error().kind, Kind::transport);
    ASSERT_TRUE(chrome.error().httpError);
    EXPECT_EQ(chrome.error().httpError->kind, platform::HttpError::Kind::transport);

    server.serve("/big?id=1", respond(200, std::string((std::size_t{16} << 20) + 1, ' ')));
    auto big = s.fetchAppStoreVersion("1");
    ASSERT_FALSE(big.ok());
    EXPECT_EQ(big.error().kind, Kind::transport);
    ASSERT_TRUE(big.error().httpError);
    EXPECT_EQ(big.error().httpError->kind, platform::HttpError::Kind::bodyTooLarge);
}

TEST(EdgePageSearch, FindsTheFirstStableFourPartHeading) {
    struct Case {
        std::string name;
        std::string page;
        std::optional<std::string> version;
    };
    const Case cases[] = {
        {"plain heading", "Version 131.0.2903.86: November 21, 2024 (Stable)", "131.0.2903.86"},
        {"first of several stable versions",
         "Version 131.0.2903.86: Nov 21 (Stable)\nVersion 131.0.2903.70: Nov 14 (Stable)", "131.0.2903.86"},
        {"beta heading skipped", "Version 132.0.2957.11: Jan 9 (Beta)\nVersion 131.0.2903.86: Nov 21 (Stable)",
         "131.0.2903.86"},
        {"three-part heading skipped",
         "Version 131.0.2903: Nov 21 (Stable)\nVersion 131.0.2903.70: Nov 14 (Stable)", "131.0.2903.70"},
        {"parenthesis before the marker skipped",
         "Version 1.2.3.4: Fixes (security) (Stable)\nVersion 5.6.7.8: Dec 1 (Stable)", "5.6.7.8"},
        {"marker after line breaks", "Version\n\t131.0.2903.86:\n  November 21\n</h2><p>(Stable)", "131.0.2903.86"},
        {"five-part number reads as written", "Version 1.2.3.4.5: x (Stable)", std::nullopt},
        {"marker is case-sensitive", "Version 131.0.2903.86: Nov 21 (stable)", std::nullopt},
        {"no colon after the number", "Version 131.0.2903.86 Nov 21 (Stable)", std::nullopt},
        {"no space after Version", "Version131.0.2903.86: (Stable)", std::nullopt},
        {"empty page", "", std::nullopt},
        {"a later heading inside the first one's text", "Version 1.2.3.4: x Version 5.6.7.8: (Stable)", "1.2.3.4"},
        {"the word inside another", "MyVersion 1.2.3.4: (Stable)", "1.2.3.4"},
        {"the word twice in a row", "VersionVersion \f\r1.2.3.4:(Stable)", "1.2.3.4"},
        {"vertical tab is no space here", "Version\v1.2.3.4: (Stable)", std::nullopt},
        {"no parenthesis after the colon", "Version 1.2.3.4: Nov 21", std::nullopt},
        {"marker cut short by the end", "Version 1.2.3.4: (Stabl", std::nullopt},
        {"ends after the word", "Version", std::nullopt},
        {"ends inside the number", "Version 1.2.3.", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(updates::findStableEdgeVersion(c.page), c.version);
        EXPECT_EQ(updates::findStableEdgeVersionWithPattern(c.page), c.version);
    }
}

TEST(EdgePageSearch, TheScanFindsWhatTheWholePatternFinds) {
    // The fixtures, and pages of random near-headings.
    std::vector<std::string> pages;
    for (const char* name : {"edge-desktop.html", "edge-mobile.html", "edge-no-stable.html"})
        pages.push_back(fixture(name));
    std::mt19937 random(20241121);
    auto pick = [&](const std::vector<std::string>& options) { return options[random() % options.size()]; };
    for (int n = 0; n < 5000; ++n) {
        std::string page;
        for (int heading = 1 + static_cast<int>(random() % 4); heading > 0; --heading) {
            page += pick({"Version", "Version", "MyVersion", "Versio", "x "});
            page += pick({" ", " ", "", "\n\t ", "\v", "  "});
            const int parts = std::vector<int>{4, 4, 4, 3, 5}[random() % 5];
            for (int part = 0; part < parts; ++part) {
                if (part) page += '.';
                page += pick({"1", "23", "456", "7", ""});
            }
            page += pick({":", ":", ":", " ", ""});
            page += pick({" Nov 21 ", "", " (a) ", "\n</h2>", "\xC3\xA9"});
            page += pick({"(Stable)", "(Stable)", "(Beta)", "(Stabl", "", "(stable)"});
        }
        pages.push_back(std::move(page));
    }
    int found = 0;
    for (const auto& page : pages) {
        const auto expected = updates::findStableEdgeVersionWithPattern(page);
        ASSERT_EQ(updates::findStableEdgeVersion(page), expected) << page;
        found += expected.has_value();
    }
    // Both outcomes occur often enough to mean something.
    EXPECT_GT(found, 100);
    EXPECT_LT(found, 4500);
}

TEST(EdgeReleaseHeadings, TheFormsTheNotesUse) {
    using P = updates::EdgeReleaseHeading::Platforms;
    auto day = [](int y, int m, int d) {
        // Days since 1970 by the same calendar, counted here the slow way.
        long days = 0;
        for (int year = 1970; year < y; ++year) days += (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 366 : 365;
        const int lengths[] = {31, (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        for (int month = 1; month < m; ++month) days += lengths[month - 1];
        return days + d - 1;
    };
    using Heading = updates::EdgeReleaseHeading;
    struct Case {
        std::string name;
        std::string text;
        std::optional<Heading> heading;
    };
    const Case cases[] = {
        {"desktop", "Version 143.0.3650.96: December 18, 2025", Heading{"143.0.3650.96", P::unnamed, day(2025, 12, 18)}},
        {"desktop, older", "Version 130.0.2849.56: October 24, 2024", Heading{"130.0.2849.56", P::unnamed, day(2024, 10, 24)}},
        {"mobile, both platforms", "Version 137.0.3296.53 (Android and iOS): June 3, 2025",
         Heading{"137.0.3296.53", P::androidAndIOS, day(2025, 6, 3)}},
        {"mobile, iOS", "Version 136.0.3240.77 (iOS): May 19, 2025", Heading{"136.0.3240.77", P::iOS, day(2025, 5, 19)}},
        {"mobile, Android", "Version 136.0.3240.76 (Android): May 19, 2025",
         Heading{"136.0.3240.76", P::android, day(2025, 5, 19)}},
        {"an extra colon before the platform", "Version 124.0.2478.71: (iOS): April 30, 2024",
         Heading{"124.0.2478.71", P::iOS, day(2024, 4, 30)}},
        {"no space after the comma", "Version 128.0.2739.63: September 5,2024",
         Heading{"128.0.2739.63", P::unnamed, day(2024, 9, 5)}},
        {"line breaks and a no-break space", "\n  Version\xC2\xA0" "131.0.2903.87:\n  November 25, 2024\n  ",
         Heading{"131.0.2903.87", P::unnamed, day(2024, 11, 25)}},
        {"the marker form", "Version 131.0.2903.86: November 21, 2024 (Stable)",
         Heading{"131.0.2903.86", P::unnamed, day(2024, 11, 21), true}},
        {"the marker alone", "Version 150.0.3800.12: (Stable)", Heading{"150.0.3800.12", P::unnamed, std::nullopt, true}},
        {"another channel's marker", "Version 132.0.2957.11: January 9, 2025 (Beta)",
         Heading{"132.0.2957.11", P::unnamed, day(2025, 1, 9), false, true}},
        {"Extended Stable as a marker", "Version 142.0.3595.136: December 18, 2025 (Extended Stable)",
         Heading{"142.0.3595.136", P::unnamed, day(2025, 12, 18), false, true}},
        {"placeholder version", "Version 130.0.xxxx.xx: October x, 2024", std::nullopt},
        {"placeholder date", "Version 130.0.2849.56: October x, 2024", std::nullopt},
        {"three-part version", "Version 132.0.2957: January 8, 2025 (Stable)", std::nullopt},
        {"other text after the colon", "Version 1.2.3.4: Fixes (security) (Stable)", std::nullopt},
        {"no colon", "Version 131.0.2903.86 November 21, 2024", std::nullopt},
        {"not a month", "Version 131.0.2903.86: Smarch 21, 2024", std::nullopt},
        {"day out of range", "Version 131.0.2903.86: November 32, 2024", std::nullopt},
        {"unknown platform", "Version 131.0.2903.86 (Windows): November 21, 2024", std::nullopt},
        {"two platforms", "Version 1.2.3.4 (iOS): (Android): May 1, 2024", std::nullopt},
        {"a title that names a version", "Release notes for Microsoft Edge Stable Channel", std::nullopt},
        {"text after the date", "Version 131.0.2903.86: November 21, 2024 and more", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(updates::readEdgeReleaseHeading(c.text), c.heading);
    }
}

TEST(EdgeReleasePages, EachRowTakesItsRelease) {
    auto page = [](const std::vector<std::string>& parts) {
        std::string text = "<!DOCTYPE html><html><head><title>Notes</title></head><body><main>";
        for (const auto& part : parts) text += part + "\n";
        return text + "</main></body></html>";
    };
    auto h2 = [](const std::string& text, const std::string& note = "Fixed various bugs and performance issues.") {
        return "<h2 id=\"x\">" + text + "</h2><p>" + note + "</p>";
    };
    const std::string extended = "Fixed various bugs, and performance issues for Extended Stable Channel.";
    using V = updates::EdgePageVersions;
    struct Case {
        std::string name;
        std::string page;
        V versions;
    };
    const Case cases[] = {
        {"newest date first", page({h2("Version 143.0.3650.96: December 18, 2025"), h2("Version 143.0.3650.80: December 12, 2025")}),
         V{"143.0.3650.96", "143.0.3650.96", "143.0.3650.96"}},
        {"Extended Stable of the same date skipped",
         page({h2("Version 142.0.3595.136: December 18, 2025", extended), h2("Version 143.0.3650.96: December 18, 2025")}),
         V{"143.0.3650.96", "143.0.3650.96", "143.0.3650.96"}},
        {"a newer Extended Stable skipped",
         page({h2("Version 142.0.3595.140: December 20, 2025", extended), h2("Version 143.0.3650.96: December 18, 2025")}),
         V{"143.0.3650.96", "143.0.3650.96", "143.0.3650.96"}},
        {"not in version order: the highest of the newest date",
         page({h2("Version 143.0.3650.80: December 18, 2025"), h2("Version 143.0.3650.96: December 18, 2025"),
               h2("Version 144.0.1.1: December 1, 2025")}),
         V{"143.0.3650.96", "143.0.3650.96", "143.0.3650.96"}},
        {"not in date order", page({h2("Version 140.0.1.1: March 1, 2025"), h2("Version 141.0.1.1: April 1, 2025")}),
         V{"141.0.1.1", "141.0.1.1", "141.0.1.1"}},
        {"mobile rows apart",
         page({h2("Version 137.0.3296.68 (Android): June 9, 2025"), h2("Version 137.0.3296.53 (Android and iOS): June 3, 2025"),
               h2("Version 136.0.3240.77 (iOS): May 19, 2025")}),
         V{"137.0.3296.68", "137.0.3296.68", "137.0.3296.53"}},
        {"iOS and Android on one date", page({h2("Version 136.0.3240.77 (iOS): May 19, 2025"), h2("Version 136.0.3240.76 (Android): May 19, 2025")}),
         V{"136.0.3240.77", "136.0.3240.76", "136.0.3240.77"}},
        {"an unmarked heading serves both", page({h2("Version 121.0.2277.99: January 20, 2024"), h2("Version 122.0.1.1 (iOS): January 10, 2024")}),
         V{"121.0.2277.99", "121.0.2277.99", "121.0.2277.99"}},
        {"a placeholder never matches", page({h2("Version 130.0.xxxx.xx: October x, 2024"), h2("Version 129.0.2792.89: October 3, 2024")}),
         V{"129.0.2792.89", "129.0.2792.89", "129.0.2792.89"}},
        {"a comment never matches",
         page({"<!-- <h2>Version 144.0.3700.0: January 15, 2026</h2> -->", "<h2>Version <!-- 144.0.3700.0 -->143.0.3650.96: December 18, 2025</h2>"}),
         V{"143.0.3650.96", "143.0.3650.96", "143.0.3650.96"}},
        {"scripts and styles are no text",
         page({"<script>var h = '<h2>Version 999.0.1.1: January 1, 2030</h2>';</script>", "<style>h2{}</style>", h2("Version 120.0.1.1: January 1, 2024")}),
         V{"120.0.1.1", "120.0.1.1", "120.0.1.1"}},
        {"markup inside the heading", page({"<h2><span>Version</span> <a href=\"#\">143.0.3650.96</a>: <time>December 18, 2025</time></h2>"}),
         V{"143.0.3650.96", "143.0.3650.96", "143.0.3650.96"}},
        {"entities", page({"<h2>Version&nbsp;143.0.3650.96&#58; December&#32;18, 2025</h2>"}), V{"143.0.3650.96", "143.0.3650.96", "143.0.3650.96"}},
        {"a beta heading skipped", page({h2("Version 132.0.2957.11: January 9, 2025 (Beta)"), h2("Version 131.0.2903.86: November 21, 2024 (Stable)")}),
         V{"131.0.2903.86", "131.0.2903.86", "131.0.2903.86"}},
        {"undated marker headings: the first", page({h2("Version 150.0.1.1: (Stable)"), h2("Version 151.0.1.1: (Stable)")}),
         V{"150.0.1.1", "150.0.1.1", "150.0.1.1"}},
        {"a dated heading before an undated one", page({h2("Version 151.0.1.1: (Stable)"), h2("Version 150.0.1.1: May 1, 2025")}),
         V{"150.0.1.1", "150.0.1.1", "150.0.1.1"}},
        {"only Extended Stable", page({h2("Version 142.0.3595.136: December 18, 2025", extended)}), V{}},
        {"no release heading: the marker form over the text",
         page({"<h2>Version 131.0.2903.87:</h2><p>November 25, 2024</p><p>(Stable)</p>"}),
         V{"131.0.2903.87", "131.0.2903.87", "131.0.2903.87"}},
        {"no release heading, the marker only in a comment", page({"<h2>Version 131.0.2903.87:</h2><!-- (Stable) -->"}), V{}},
        {"plain text", "Version 131.0.2903.86: November 21, 2024 (Stable)", V{"131.0.2903.86", "131.0.2903.86", "131.0.2903.86"}},
        {"empty", "", V{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(updates::findEdgePageVersions(c.page), c.versions);
    }
}

TEST(EdgeReleasePages, TheLongRealisticPages) {
    // About 300 KiB each, laid out as the real notes (make-release-notes.py).
    const auto desktop = updates::findEdgePageVersions(fixture("edge-desktop-real.html"));
    EXPECT_EQ(desktop.stable, "143.0.3650.96");
    const auto mobile = updates::findEdgePageVersions(fixture("edge-mobile-real.html"));
    EXPECT_EQ(mobile.android, "137.0.3296.68");
    EXPECT_EQ(mobile.iOS, "137.0.3296.53");
    // Every entry of the pages is a heading the reader takes, placeholders
    // apart.
    int releases = 0, placeholders = 0;
    for (const char* name : {"edge-desktop-real.html", "edge-mobile-real.html"})
        for (const auto& heading : updates::pageHeadings(fixture(name))) {
            if (!heading.text.starts_with("Version ")) continue;
            if (heading.text.find("xx") != std::string::npos) {
                ++placeholders;
                EXPECT_FALSE(updates::readEdgeReleaseHeading(heading.text)) << heading.text;
            } else {
                EXPECT_TRUE(updates::readEdgeReleaseHeading(heading.text)) << heading.text;
                ++releases;
            }
        }
    EXPECT_GT(releases, 250);
    EXPECT_GT(placeholders, 0);
}

TEST(VersionText, OnlyDigitsAndDotsOfSensibleLength) {
    struct Case {
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {"131", true}, {"131.0.6778.85", true}, {"18.5", true},
        {"", false}, {"1.2.3.4.5", false}, {".1", false}, {"1.", false}, {"1..2", false},
        {"131.0\r\nX-Evil: 1", false}, {"\"131\"", false}, {"131.0 beta", false},
        {std::string(33, '1'), false}, {std::string(32, '1'), true},
    };
    for (const auto& c : cases) EXPECT_EQ(updates::isVersionText(c.text), c.accepted) << c.text;

    // A source answering with anything else fails to decode.
    const auto chrome = updates::decodeChromeVersions(R"({"mac":{"version":"148.0\r\nX: 1","milestone":148}})");
    ASSERT_FALSE(chrome.ok());
    EXPECT_EQ(chrome.error().kind, updates::FetchError::Kind::decoding);
    const auto lookup = updates::decodeLookupResponse(R"({"resultCount":1,"results":[{"version":"\"9\""}]})");
    ASSERT_FALSE(lookup.ok());
    EXPECT_EQ(lookup.error().kind, updates::FetchError::Kind::decoding);
}

TEST_F(VersionSourcesTest, EdgePages) {
    const std::string desktop = fixture("edge-desktop.html");
    std::string notUtf8 = desktop;
    notUtf8.insert(notUtf8.find("<h2"), "caf\xE9 ");  // Latin-1, not UTF-8

    // Several MiB of release notes, the wanted heading near the end.
    std::string large = "<html><body>";
    while (large.size() < (std::size_t{3} << 20))
        large += "<h2>Version 99.0.1.2: March 1 (Beta)</h2><p>Fixed various bugs (and a few more). Version history "
                 "continues below.</p>\n";
    large += "<h2>Version 131.0.2903.99: December 1, 2024 (Stable)</h2></body></html>";

    struct Case {
        std::string name;
        std::string page;
        std::optional<std::string> version;
        Kind failure = Kind::resourceUnavailable;
    };
    const Case cases[] = {
        {"desktop notes", desktop, "131.0.2903.86"},
        {"mobile notes", fixture("edge-mobile.html"), "131.0.2903.87"},
        {"no stable heading", fixture("edge-no-stable.html"), std::nullopt, Kind::resourceUnavailable},
        {"not UTF-8", notUtf8, std::nullopt, Kind::badServerResponse},
        {"a page of several MiB", large, "131.0.2903.99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.serve("/page", respond(200, c.page, "text/html"));
        auto result = sources().fetchEdgeVersion(server.url("/page"));
        if (c.version) {
            ASSERT_TRUE(result.ok()) << result.error().message;
            EXPECT_EQ(result.value().stable, *c.version);
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().kind, c.failure);
        }
    }
}

TEST_F(VersionSourcesTest, EdgePagesAreFetchedTogetherAndFailIndependently) {
    // Each page answers only once both requests are in, so the pair can only
    // succeed if the two fetches run at the same time.
    auto together = [this](std::string body) {
        return [this, body](const std::string&) {
            if (!server.waitForRequests(2)) return respond(503, "alone");
            return respond(200, body, "text/html");
        };
    };
    server.route("/edge-desktop", together(fixture("edge-desktop.html")));
    server.route("/edge-mobile", together(fixture("edge-mobile.html")));
    auto both = sources().fetchEdgeVersions();
    EXPECT_EQ(both.desktop, "131.0.2903.86");
    EXPECT_EQ(both.android, "131.0.2903.87");
    EXPECT_EQ(both.iOS, "131.0.2903.87");

    server.serve("/edge-desktop", respond(500, fixture("edge-desktop.html")));
    server.serve("/edge-mobile", respond(200, fixture("edge-mobile.html")));
    auto mobileOnly = sources().fetchEdgeVersions();
    EXPECT_EQ(mobileOnly.desktop, std::nullopt);
    EXPECT_EQ(mobileOnly.android, "131.0.2903.87");
    EXPECT_EQ(mobileOnly.iOS, "131.0.2903.87");
}

TEST_F(VersionSourcesTest, AppStoreLookups) {
    struct Case {
        std::string name;
        std::string body;
        std::optional<std::string> version;
        Kind failure = Kind::decoding;
    };
    const Case cases[] = {
        {"one result", fixture("appstore-chrome.json"), "131.0.6778.73"},
        {"count 0, no results", fixture("appstore-empty.json"), std::nullopt, Kind::resourceUnavailable},
        {"count disagrees with the list", fixture("appstore-count-disagrees.json"), "2.5.1"},
        {"count says one, list is empty", R"({"resultCount":1,"results":[]})", std::nullopt,
         Kind::resourceUnavailable},
        {"a result without version", R"({"resultCount":2,"results":[{"version":"1.0"},{"trackId":1}]})",
         std::nullopt},
        {"no resultCount", R"({"results":[{"version":"1.0"}]})", std::nullopt},
        {"no results member", R"({"resultCount":0})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.serve(lookupTarget("42"), respond(200, c.body, "text/javascript"));
        auto result = sources().fetchAppStoreVersion("42");
        expectOutcome(result, c.version, c.failure);
    }
}

TEST_F(VersionSourcesTest, AppStoreLookupsRunTogetherAndKeepTheSuccessfulOnes) {
    // Every lookup waits until all three requests are in: only concurrent
    // lookups can all answer.
    auto together = [this](int status, std::string body) {
        return [this, status, body](const std::string&) {
            if (!server.waitForRequests(3)) return respond(503, "alone");
            return respond(status, body, "text/javascript");
        };
    };
    server.route(lookupTarget("535886823"), together(200, fixture("appstore-chrome.json")));
    server.route(lookupTarget("1288723196"), together(500, fixture("appstore-edge.json")));
    server.route(lookupTarget("284815942"), together(200, fixture("appstore-google.json")));

    auto versions = sources().fetchAppStoreVersions();
    EXPECT_EQ(versions, (std::map<std::string, std::string>{{"535886823", "131.0.6778.73"},
                                                            {"284815942", "345.0.689565472"}}));
}

TEST(AppStoreLookupAddress, AddsTheIdQuery) {
    EXPECT_EQ(updates::appStoreLookupAddress("https://example.test/lookup", "284815942"),
              "https://example.test/lookup?id=284815942");
    EXPECT_EQ(updates::appStoreLookupAddress("https://example.test/lookup?country=de", "1"),
              "https://example.test/lookup?country=de&id=1");
}

} // namespace
} // namespace vesmara::test
