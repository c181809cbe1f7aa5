// The per-site list's rules on the table the extension's own copy is tested
// with (tests/webextension/site-list.test.mjs): both read the same file. Then
// what only the writers' side has: the check of a list about to be stored.

#include "Model/JsonCoding.h"
#include "Settings/SiteList.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace vesmara {
namespace {

using Json = nlohmann::json;

// Parsed once, on first use. It hands out a reference because the loops below iterate over parts
// of table(): a copy returned by value could be destroyed before the loop body runs. A file that
// can't be opened is noted with its path, and the parse of the empty stream then throws.
const Json& table() {
    static const Json loaded = [] {
        std::ifstream in(VESMARA_SITE_LIST_TABLE);
        EXPECT_TRUE(in) << VESMARA_SITE_LIST_TABLE;
        return Json::parse(in);
    }();
    return loaded;
}

// The words have to be spelled as the table's "effect" and "effects" values are, since they are
// compared as text. An enumerator without a case comes out as "?" and so shows up as a mismatch.
const char* effectName(SiteEntryEffect effect) {
    switch (effect) {
    case SiteEntryEffect::applies: return "applies";
    case SiteEntryEffect::matchesNoSite: return "matchesNoSite";
    case SiteEntryEffect::userAgentNotOneLine: return "userAgentNotOneLine";
    case SiteEntryEffect::sameSiteAsEarlier: return "sameSiteAsEarlier";
    case SiteEntryEffect::beyondLimit: return "beyondLimit";
    }
    return "?";
}

const char* problemName(DomainProblem problem) {
    switch (problem) {
    case DomainProblem::none: return "none";
    case DomainProblem::empty: return "empty";
    case DomainProblem::controlCharacter: return "controlCharacter";
    case DomainProblem::matchesNoSite: return "matchesNoSite";
    }
    return "?";
}

// Keeps the order of the list, so the name at position i belongs to sites[i]; the tests below
// index into it on that ground.
std::vector<std::string> effectNames(const std::vector<SiteSetting>& sites) {
    std::vector<std::string> names;
    for (auto effect : siteEntryEffects(sites)) names.emplace_back(effectName(effect));
    return names;
}

TEST(SiteList, AgreesWithTheExtensionOnTheSharedTable) {
    // Ties the compiled limit to the table's: changing one without the other fails here.
    EXPECT_EQ(table().at("limit").get<std::size_t>(), kExtensionSiteLimit);

    for (const auto& row : table().at("sameSite")) {
        const auto a = row.at("a").get<std::string>(), b = row.at("b").get<std::string>();
        const std::string label = "\"" + a + "\" and \"" + b + "\": " + row.at("why").get<std::string>();
        EXPECT_EQ(sameSite(a, b), row.at("same").get<bool>()) << label;
        // Asked both ways round because the rule must be symmetric: which entry comes first
        // depends only on the order of the list.
        EXPECT_EQ(sameSite(b, a), row.at("same").get<bool>()) << label;
        // The second of the two in one list does nothing exactly when they
        // name the same site.
        const auto effects = effectNames({{a, "A", {}}, {b, "B", {}}});
        // For different sites only this one effect is ruled out, since b may do nothing for a
        // reason of its own, such as matching no site.
        if (row.at("same").get<bool>()) EXPECT_EQ(effects[1], "sameSiteAsEarlier") << label;
        else EXPECT_NE(effects[1], "sameSiteAsEarlier") << label;
    }

    for (const auto& row : table().at("domains")) {
        const auto domain = row.at("domain").get<std::string>();
        // dump() quotes the domain and escapes control characters, so a failing row stays readable
        // in the test output.
        const std::string label = Json(domain).dump() + ": " + row.at("why").get<std::string>();
        EXPECT_STREQ(problemName(domainProblem(domain)), row.at("problem").get<std::string>().c_str()) << label;
        // With a single entry neither a duplicate nor the limit can play a part, so the effect
        // comes from the entry itself.
        EXPECT_EQ(effectNames({{domain, "A", {}}}), std::vector<std::string>{row.at("effect").get<std::string>()})
            << label;
    }

    for (const auto& row : table().at("lists")) {
        const auto sites = json::decodeSiteSettingsValue(row.at("sites"));
        // ASSERT leaves the test here, because the next line dereferences the decoded list.
        ASSERT_TRUE(sites) << row.at("why");
        EXPECT_EQ(effectNames(*sites), row.at("effects").get<std::vector<std::string>>()) << row.at("why");
    }

    for (const auto& row : table().at("fingerprints"))
        EXPECT_EQ(siteListFingerprint(row.at("text").get<std::string>()), row.at("hash").get<std::string>())
            << row.at("text");
}

TEST(SiteList, EntriesPastTheLimitDoNothing) {
    std::vector<SiteSetting> sites;
    // The <= makes one entry more than the limit. With a limit of 3 the names run from 0.s.example
    // to 3.s.example, index 2 still applies and index 3 is beyond. The numbers keep the names
    // distinct, so no entry is taken for a duplicate.
    for (std::size_t i = 0; i <= kExtensionSiteLimit; ++i) sites.push_back({std::to_string(i) + ".s.example", "A", {}});
    const auto effects = siteEntryEffects(sites);
    EXPECT_EQ(effects[kExtensionSiteLimit - 1], SiteEntryEffect::applies);
    EXPECT_EQ(effects[kExtensionSiteLimit], SiteEntryEffect::beyondLimit);
}

// A list about to be stored: what it newly breaks is refused, what the
// stored list already broke the same way is kept (a list read, changed in
// one place and saved back loses nothing and gains nothing refused).
TEST(SiteList, CheckingAListBeforeItIsStored) {
    auto domains = [](const std::vector<SiteListProblem>& problems) {
        std::vector<std::string> result;
        for (const auto& problem : problems) result.push_back(problem.domain);
        return result;
    };
    // Already holds two problems: the second entry differs from the first only in letter case, and
    // the third matches no site.
    const std::vector<SiteSetting> stored = {
        {"shop.example.com", "A", {}}, {"Shop.Example.com", "B", {}}, {"foo bar!", "C", {}}};
    const std::vector<SiteSetting> fine = {{"a.example", "A", {}}, {"b.example", "B", {}}};
    // `sites` is the list to be saved, `stored` the one it replaces and `refused` the domains
    // expected back, in order. With an empty `stored` every problem counts as new.
    struct Case {
        const char* name;
        std::vector<SiteSetting> sites;
        std::vector<SiteSetting> stored;
        std::vector<std::string> refused;
    } cases[] = {
        {"a sound list", fine, {}, {}},
        {"a duplicate under the extension's rule",
         {{"shop.example.com", "A", {}}, {"https://Shop.Example.com/path", "B", {}}}, {}, {"https://Shop.Example.com/path"}},
        {"a domain that matches no site", {{"foo bar!", "A", {}}}, {}, {"foo bar!"}},
        {"an escape sequence", {{"a.example\x1b[2J", "A", {}}}, {}, {"a.example\x1b[2J"}},
        {"a tab the browser would drop", {{"exa\tmple.com", "A", {}}}, {}, {"exa\tmple.com"}},
        {"the stored list saved back with one entry more", [&] {
             auto more = stored;
             more.push_back({"new.example", "D", {}});
             return more;
         }(), stored, {}},
        {"one more duplicate than was stored", [&] {
             // The stored list had one duplicate and this one has two, so only the added spelling
             // is refused and "Shop.Example.com" stays accepted.
             auto more = stored;
             more.push_back({"SHOP.example.com", "D", {}});
             return more;
         }(), stored, {"SHOP.example.com"}},
        {"a second copy of a kept entry", [&] {
             // A stored problem excuses as many copies as were stored: one "foo bar!" before and
             // two now leaves one refused.
             auto more = stored;
             more.push_back({"foo bar!", "D", {}});
             return more;
         }(), stored, {"foo bar!"}},
        {"the earlier of two duplicates removed", {{"Shop.Example.com", "B", {}}, {"foo bar!", "C", {}}}, stored, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(domains(checkSiteList(c.sites, c.stored)), c.refused) << c.name;

    // Without a stored list nothing is excused. "A" repeats "a", the third entry holds an escape
    // character and the fourth a space, which makes three problems from four entries.
    const auto problems = checkSiteList({{"a", "A", {}}, {"A", "B", {}}, {"x\x1b[1m", "C", {}}, {"a b", "D", {}}});
    ASSERT_EQ(problems.size(), 3u);
    // The index is the entry's place in the checked list counted from 0, not its place among the
    // problems.
    EXPECT_EQ(problems[0].index, 1u);
    EXPECT_TRUE(problems[0].sameSiteAsEarlier);
    EXPECT_EQ(problems[0].reason, "an earlier entry names the same site");
    EXPECT_EQ(problems[1].domainProblem, DomainProblem::controlCharacter);
    EXPECT_EQ(problems[1].reason, "a domain is one line of text; this one holds an escape character");
    EXPECT_EQ(problems[2].domainProblem, DomainProblem::matchesNoSite);
}

TEST(SiteList, TextsFromTheStoreAreShownWithTheirControlCharactersEscaped) {
    EXPECT_EQ(escapedForDisplay("shop.example.com"), "shop.example.com");
    EXPECT_EQ(escapedForDisplay("a\x1b[31m.example"), "a\\u001b[31m.example");
    // The bytes C2 9B are UTF-8 for the control character U+009B. The literal is split because \x
    // would otherwise take the digits 31 into the same escape.
    EXPECT_EQ(escapedForDisplay("a\xC2\x9B" "31m"), "a\\u009b31m") << "the one-character escape";
    EXPECT_EQ(escapedForDisplay("tab\there\x7F"), "tab\\u0009here\\u007f");
    // Without the doubling, this typed text would look the same as an "a" followed by a real
    // escape character.
    EXPECT_EQ(escapedForDisplay("a\\u001b"), "a\\\\u001b") << "a backslash typed is told from an escape";
    EXPECT_EQ(escapedForDisplay("b\xC3\xBC" "cher"), "b\xC3\xBC" "cher") << "letters beyond ASCII stay";
}

TEST(SiteList, TheStoredFormReadsAndWritesAsTheModelDoes) {
    ASSERT_TRUE(decodeSiteList(""));
    // An empty text decodes to a list without entries, while unreadable text gives no list;
    // callers can tell the two apart.
    EXPECT_TRUE(decodeSiteList("")->empty()) << "nothing stored is the empty list";
    EXPECT_FALSE(decodeSiteList("not a list"));
    // The round trip compares text, not values, so the order of the keys, the lack of spaces and
    // the slash written as \/ all count.
    const std::string text = R"([{"domain":"a.example","userAgent":"A\/1","viewport":"Mobile"}])";
    const auto sites = decodeSiteList(text);
    ASSERT_TRUE(sites);
    EXPECT_EQ(encodeSiteList(*sites), text);
}

} // namespace
} // namespace vesmara
