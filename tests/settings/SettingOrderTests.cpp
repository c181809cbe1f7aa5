// The order of precedence on the table the extension's copy is tested with
// (tests/webextension/setting-order.test.mjs): both read the same file.

#include "Model/JsonCoding.h"
#include "Settings/SettingOrder.h"
#include "Settings/SiteList.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace vesmara {
namespace {

using Json = nlohmann::json;

// The names are compared as text with the table's "source", so they must keep its spelling. A
// value without a case here comes out as "?" and shows up that way in the failure message.
const char* sourceName(SettingInForce::Source source) {
    switch (source) {
    case SettingInForce::Source::tab: return "tab";
    case SettingInForce::Source::site: return "site";
    case SettingInForce::Source::container: return "container";
    case SettingInForce::Source::global: return "global";
    }
    return "?";
}

// Takes a JSON string only: get throws on null, so a row has to spell a missing viewport as text.
// Inputs and expected values both pass through here and are therefore compared in the same form.
std::optional<Viewport> viewportOf(const Json& value) {
    return optionalViewport(viewportOrNone(viewportFromRawValue(value.get<std::string>())));
}

TEST(SettingOrder, FollowsTheSharedTable) {
    std::ifstream in(VESMARA_SETTING_ORDER_TABLE);
    ASSERT_TRUE(in) << VESMARA_SETTING_ORDER_TABLE;
    const auto table = Json::parse(in);
    // An empty table would run the loop zero times and pass with nothing checked.
    ASSERT_FALSE(table.at("cases").empty());
    for (const auto& entry : table.at("cases")) {
        SCOPED_TRACE(entry.at("why").get<std::string>());
        // Dumped back to text so that the row goes through the decoder that reads a stored list,
        // not through a second reading made for the test.
        const auto sites = decodeSiteList(entry.at("sites").dump());
        ASSERT_TRUE(sites.has_value());
        std::optional<TabSetting> tab;
        if (!entry.at("tab").is_null())
            tab = TabSetting{entry["tab"].at("userAgent").get<std::string>(), viewportOf(entry["tab"].at("viewport"))};
        const auto containers = decodeContainerList(entry.value("containers", Json::array()).dump());
        ASSERT_TRUE(containers.has_value());
        // A row without "inContainer" gets null here, which is not a string, so the pointer below
        // stays null and no container entry takes part.
        const auto inContainer = entry.value("inContainer", Json());
        const ContainerSetting* container =
            inContainer.is_string() ? containerEntryFor(*containers, inContainer.get<std::string>()) : nullptr;
        const auto& global = entry.at("global");
        const auto got = settingInForce(tab, *sites, container, global.at("userAgent").get<std::string>(),
                                        viewportOf(global.at("viewport")), entry.at("host").get<std::string>());
        const auto& expect = entry.at("expect");
        EXPECT_STREQ(sourceName(got.source), expect.at("source").get<std::string>().c_str());
        EXPECT_EQ(got.domain, expect.at("domain").get<std::string>());
        // A row that names no container expects an empty one, so a container reported by mistake
        // fails there too.
        EXPECT_EQ(got.container, expect.value("container", std::string()));
        EXPECT_EQ(got.userAgent, expect.at("userAgent").get<std::string>());
        EXPECT_EQ(got.viewport, viewportOf(expect.at("viewport")));
        EXPECT_EQ(got.own, expect.at("own").get<bool>());
        EXPECT_EQ(got.changes(), expect.at("changes").get<bool>());
    }
}

// "own" travels in the stored list: written so that readers that know no
// "own" read the browser's own user agent, and read back whole.
TEST(SettingOrder, OwnEntriesKeepTheirStoredForm) {
    // The first entry is given a user agent and a viewport on purpose: with own set, neither may
    // reach the stored text.
    const std::vector<SiteSetting> sites{{"bank.example", "Stale/1.0", Viewport::mobile, true},
                                         {"shop.example", "Site/1.0", Viewport::tablet, false}};
    const auto text = encodeSiteList(sites);
    // The comparison is byte for byte: keys in alphabetical order, the slash escaped, and "own"
    // and "viewport" left out where they are false or not stored.
    EXPECT_EQ(text, R"([{"domain":"bank.example","own":true,"userAgent":""},)"
                    R"({"domain":"shop.example","userAgent":"Site\/1.0","viewport":"Tablet"}])");
    const auto back = decodeSiteList(text);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 2u);
    EXPECT_TRUE((*back)[0].own);
    EXPECT_EQ((*back)[0].userAgent, "");
    EXPECT_FALSE((*back)[0].viewport.has_value());
    EXPECT_FALSE((*back)[1].own);
    // Both readers (the streaming one and the JSON value one) agree, and an
    // "own" of another type makes the list unreadable, as a wrong viewport does.
    for (const char* wrong : {R"([{"domain":"a.example","userAgent":"","own":"yes"}])",
                              R"([{"domain":"a.example","userAgent":"","own":1}])",
                              R"([{"domain":"a.example","userAgent":"","own":{}}])"}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(json::decodeSiteSettings(wrong).has_value());
        EXPECT_FALSE(json::decodeSiteSettingsValue(Json::parse(wrong)).has_value());
    }
    // Null is the exception to the type rule above: it reads like a missing "own", as false, and
    // the list stays readable.
    const auto nullOwn = json::decodeSiteSettings(R"([{"domain":"a.example","userAgent":"A/1","own":null}])");
    ASSERT_TRUE(nullOwn.has_value());
    EXPECT_FALSE(nullOwn->at(0).own);
}

} // namespace
} // namespace vesmara
