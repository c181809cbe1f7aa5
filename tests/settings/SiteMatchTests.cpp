// What a per-site entry matches, on the table the extension's own rule is
// tested with (tests/webextension/site-match.test.mjs): both read the same file.

#include "Settings/SiteMatch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace vesmara {
namespace {

TEST(SiteMatch, AgreesWithTheExtensionOnTheSharedTable) {
    std::ifstream in(VESMARA_SITE_MATCH_TABLE);
    ASSERT_TRUE(in) << VESMARA_SITE_MATCH_TABLE;
    const auto table = nlohmann::json::parse(in);
    ASSERT_GE(table.size(), 30u);
    for (const auto& row : table) {
        const auto typed = row.at("typed").get<std::string>();
        const auto kind = row.at("kind").get<std::string>();
        const SiteMatch match = siteMatch(typed);
        const std::string label = "\"" + typed + "\": " + row.at("why").get<std::string>();
        const auto expectedKind = kind == "name"      ? SiteMatch::Kind::nameAndNamesUnderIt
                                  : kind == "address" ? SiteMatch::Kind::addressOnly
                                                      : SiteMatch::Kind::none;
        EXPECT_EQ(match.kind, expectedKind) << label;
        EXPECT_EQ(match.host, row.at("host").get<std::string>()) << label;
        EXPECT_EQ(match.shownHost, row.at("shown").get<std::string>()) << label;
    }
}

// Texts no table row needs, where a careless reader would misbehave: very
// long input, broken UTF-8, and names that only look numeric.
TEST(SiteMatch, OddInputs) {
    EXPECT_EQ(siteMatch(std::string(100000, 'a') + ".com").kind, SiteMatch::Kind::nameAndNamesUnderIt);
    EXPECT_EQ(siteMatch("\xC3").kind, SiteMatch::Kind::none) << "half a character";
    EXPECT_EQ(siteMatch("b\xFF" "cher.de").kind, SiteMatch::Kind::none) << "no UTF-8";
    EXPECT_EQ(siteMatch("caf\xC3\xA9%2Ecom").host, "xn--caf-dma.com") << "an escaped dot separates labels";
    EXPECT_EQ(siteMatch("0x").host, "0.0.0.0") << "a bare 0x is the number 0";
    EXPECT_EQ(siteMatch("4294967295").host, "255.255.255.255");
    EXPECT_EQ(siteMatch("4294967296").kind, SiteMatch::Kind::none) << "past the last address";
    EXPECT_EQ(siteMatch("example.1a").host, "example.1a") << "a last label of digits and letters is a name";
    EXPECT_EQ(siteMatch("\xE3\x80\x80" "example.com\xE2\x80\xA8").host, "example.com") << "wide spaces around it";
}

} // namespace
} // namespace vesmara
