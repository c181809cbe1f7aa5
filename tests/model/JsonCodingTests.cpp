#include "Model/JsonCoding.h"
#include "Model/Preset.h"
#include "Platform/Bundle.h"
#include "Platform/BoundedJson.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vesmara {
namespace {


Preset samplePreset() {
    Preset preset;
    preset.id = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    preset.name = "Safari (iOS)";
    preset.imageName = "safari";
    preset.userAgent = "Mozilla/5.0 (iPhone) Ünïcode";
    preset.isBuiltIn = true;
    return preset;
}

TEST(Uuid, ParsesEitherCaseAndWritesUpperCase) {
    auto lower = Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    auto upper = Uuid::parse("0F8FAD5B-D9CB-469F-A165-70867728950E");
    ASSERT_TRUE(lower && upper);
    EXPECT_EQ(*lower, *upper);
    EXPECT_EQ(lower->text(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    for (const char* bad : {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5bxd9cb-469f-a165-70867728950e",
                            "0g8fad5b-d9cb-469f-a165-70867728950e", "{0f8fad5b-d9cb-469f-a165-70867728950e}"})
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    EXPECT_NE(Uuid::random(), Uuid::random());
}

TEST(Viewport, RawValuesAreCaseSensitive) {
    EXPECT_EQ(viewportFromRawValue("Desktop"), Viewport::desktop);
    EXPECT_EQ(viewportFromRawValue("Mobile"), Viewport::mobile);
    EXPECT_EQ(viewportFromRawValue(""), Viewport::none);
    EXPECT_FALSE(viewportFromRawValue("desktop"));
    EXPECT_FALSE(viewportFromRawValue("MOBILE"));
    EXPECT_EQ(optionalViewport(Viewport::none), std::nullopt);
    EXPECT_EQ(viewportOrNone(std::nullopt), Viewport::none);
}

TEST(Viewport, LocalizedNameLooksUpPrefixedKeyWithKeyFallback) {
    test::TemporaryDirectory dir;
    test::writeFile(dir.path() / "Localizable.json", R"({"Viewport.Tablet": "Tablet-sized", "Viewport.": "No change"})");
    platform::Bundle bundle("test.bundle", dir.path());
    EXPECT_EQ(localizedName(Viewport::tablet, bundle), "Tablet-sized");
    EXPECT_EQ(localizedName(Viewport::none, bundle), "No change");
    EXPECT_EQ(localizedName(Viewport::mobile, bundle), "Viewport.Mobile");
}

TEST(Preset, DisplayNameAndAllSources) {
    test::TemporaryDirectory dir;
    test::writeFile(dir.path() / "Localizable.json", R"({"Presets.Detail.Default": "Browser default"})");
    platform::Bundle bundle("test.bundle", dir.path());

    Preset preset = samplePreset();
    EXPECT_EQ(displayName(preset, bundle), "Safari (iOS)");
    preset.userAgent.clear();
    EXPECT_EQ(displayName(preset, bundle), "Browser default");

    preset.source = "";
    preset.sources = std::vector<std::string>{"a", "", "b"};
    EXPECT_EQ(allSources(preset), (std::vector<std::string>{"a", "b"}));
    preset.source = "x";
    preset.sources.reset();
    EXPECT_EQ(allSources(preset), (std::vector<std::string>{"x"}));
    preset.source.reset();
    EXPECT_TRUE(allSources(preset).empty());
    preset.source = "x";
    preset.sources = std::vector<std::string>{"x"};
    EXPECT_EQ(allSources(preset), (std::vector<std::string>{"x", "x"})) << "duplicates are kept";
}

TEST(JsonText, CompactUtf8WithEscapedSlashes) {
    Preset preset = samplePreset();
    preset.source = "https://example.com/a";
    const std::string text = json::encodeText(std::vector<Preset>{preset});
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find(": "), std::string::npos);
    EXPECT_NE(text.find("Mozilla\\/5.0"), std::string::npos);
    EXPECT_NE(text.find("https:\\/\\/example.com\\/a"), std::string::npos);
    EXPECT_NE(text.find("Ünïcode"), std::string::npos) << "non-ASCII is written as itself";
    EXPECT_NE(text.find("\"id\":\"0F8FAD5B-D9CB-469F-A165-70867728950E\""), std::string::npos);

    auto back = json::decodePresets(text);
    ASSERT_TRUE(back && back->size() == 1);
    EXPECT_EQ((*back)[0].userAgent, preset.userAgent);
    EXPECT_EQ((*back)[0].source, preset.source);
    EXPECT_EQ((*back)[0].id, preset.id);
}

TEST(PresetJson, IdentityRules) {
    const std::string noId = R"([{"name":"n","imageName":"i","userAgent":"u"}])";
    auto first = json::decodePresets(noId);
    auto second = json::decodePresets(noId);
    ASSERT_TRUE(first && second);
    EXPECT_NE((*first)[0].id, (*second)[0].id) << "a missing id gives a fresh identity each time";

    for (const char* id : {R"("not-a-uuid")", "null", "42", "true"}) {
        auto decoded = json::decodePresets(std::string(R"([{"id":)") + id + R"(,"name":"n","imageName":"i","userAgent":"u"}])");
        EXPECT_TRUE(decoded) << id;
    }
}

TEST(PresetJson, OptionalMembers) {
    struct Case {
        const char* members;
        bool reads;
        bool isBuiltIn;
        std::optional<Viewport> viewport;
    };
    const Case cases[] = {
        {"", true, true, std::nullopt},
        {R"(,"isBuiltIn":false)", true, false, std::nullopt},
        {R"(,"isBuiltIn":"false")", true, true, std::nullopt},
        {R"(,"isBuiltIn":null)", true, true, std::nullopt},
        {R"(,"viewport":"")", true, true, Viewport::none},
        {R"(,"viewport":null)", true, true, std::nullopt},
        {R"(,"viewport":"Tablet")", true, true, Viewport::tablet},
        {R"(,"viewport":"desktop")", false, true, std::nullopt},
        {R"(,"viewport":3)", false, true, std::nullopt},
        {R"(,"source":null,"sources":null)", true, true, std::nullopt},
        {R"(,"source":7)", false, true, std::nullopt},
        {R"(,"sources":["a",1])", false, true, std::nullopt},
        {R"(,"unknown":{"x":1})", true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(R"({"name":"n","imageName":"i","userAgent":"u")") + c.members + "}";
        auto preset = json::decodePresetValue(nlohmann::json::parse(text));
        ASSERT_EQ(preset.has_value(), c.reads) << text;
        if (!preset) continue;
        EXPECT_EQ(preset->isBuiltIn, c.isBuiltIn) << text;
        EXPECT_EQ(preset->viewport, c.viewport) << text;
    }
}

TEST(PresetJson, RequiredMembersAndArrayFailure) {
    for (const char* text : {R"({"imageName":"i","userAgent":"u"})", R"({"name":"n","userAgent":"u"})",
                             R"({"name":"n","imageName":"i"})", R"({"name":null,"imageName":"i","userAgent":"u"})",
                             R"({"name":1,"imageName":"i","userAgent":"u"})", R"([])", R"("text")"})
        EXPECT_FALSE(json::decodePresetValue(nlohmann::json::parse(text))) << text;

    EXPECT_FALSE(json::decodePresets(
        R"([{"name":"a","imageName":"i","userAgent":"u"},{"name":"b","imageName":"i","userAgent":"u","viewport":"mobile"}])"))
        << "one failing element fails the whole array";
    for (const char* text : {"", "not json", "{}", R"({"a":1})", "[1]", "[{"})
        EXPECT_FALSE(json::decodePresets(std::string_view(text))) << text;
    EXPECT_TRUE(json::decodePresets(std::string_view(" [ ] ")));
}

TEST(PresetJson, WritesOptionalMembersOnlyWhenPresent) {
    Preset preset = samplePreset();
    auto object = json::encode(preset);
    EXPECT_FALSE(object.contains("viewport"));
    EXPECT_FALSE(object.contains("source"));
    EXPECT_FALSE(object.contains("sources"));
    EXPECT_EQ(object["isBuiltIn"], true);

    preset.viewport = Viewport::none;
    preset.source = "s";
    preset.sources = std::vector<std::string>{};
    object = json::encode(preset);
    EXPECT_EQ(object["viewport"], "");
    EXPECT_EQ(object["source"], "s");
    EXPECT_EQ(object["sources"], nlohmann::json::array());

    auto back = json::decodePresetValue(object);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->viewport, Viewport::none);
    EXPECT_EQ(back->sources, std::vector<std::string>{});
}

TEST(PresetJson, MapKeyedByUuidText) {
    Preset preset = samplePreset();
    json::PresetMap map{{preset.id.text(), preset}};
    const auto text = json::encodeText(map);
    auto back = json::decodePresetMap(text);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->count(preset.id.text()), 1u);
    EXPECT_EQ(back->at(preset.id.text()).name, preset.name);
    EXPECT_FALSE(json::decodePresetMap(R"({"k":{"name":"n"}})"));
    EXPECT_FALSE(json::decodePresetMap("[]"));
}

// The list's text is written without a document built first; it must read
// exactly as the document's text, byte for byte (other programs read it).
TEST(SiteSettingJson, TextWriterAgreesWithTheDocumentWriter) {
    const std::vector<std::vector<SiteSetting>> lists = {
        {},
        {{"example.com", "Agent/1.0", std::nullopt}},
        {{"a.example", "Mozilla/5.0 (X11; Linux x86_64) \"q\" \\ tab\t\x01", Viewport::mobile},
         {"bank.example", "", std::nullopt, true},
         {"b.example", "", Viewport::tablet},
         {"Ünïcode.example/😀", "a\xff" "b \xC0\xAF", Viewport::desktop},
         {"", "only/agent", Viewport::none}},
    };
    for (const auto& list : lists) {
        EXPECT_EQ(json::encodeText(list), json::toText(json::encode(list))) << json::toText(json::encode(list));
    }
}

TEST(SiteSettingJson, RoundTripAndFailures) {
    std::vector<SiteSetting> settings{{"example.com", "Agent/1.0", Viewport::mobile},
                                      {"b.example", "", std::nullopt},
                                      {"c.example", "x", Viewport::none}};
    const auto text = json::encodeText(settings);
    EXPECT_NE(text.find(R"("userAgent":"Agent\/1.0")"), std::string::npos);
    EXPECT_EQ(text.find("isBuiltIn"), std::string::npos);
    auto back = json::decodeSiteSettings(text);
    ASSERT_TRUE(back && back->size() == 3);
    EXPECT_EQ((*back)[0].viewport, Viewport::mobile);
    EXPECT_EQ((*back)[1].viewport, std::nullopt);
    EXPECT_EQ((*back)[2].viewport, Viewport::none);
    EXPECT_EQ((*back)[1].domain, "b.example");

    EXPECT_FALSE(json::decodeSiteSettings(R"([{"domain":"a","userAgent":"u"},{"domain":"b"}])"));
    EXPECT_FALSE(json::decodeSiteSettings(R"([{"domain":"a","userAgent":"u","viewport":"Phone"}])"));
    EXPECT_FALSE(json::decodeSiteSettings(R"({"domain":"a","userAgent":"u"})"));
}

TEST(StringMapJson, StringsOnly) {
    auto map = json::decodeStringMap(R"({"A":"x\/y","B":""})");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->at("A"), "x/y");
    EXPECT_FALSE(json::decodeStringMap(R"({"A":1})"));
    EXPECT_FALSE(json::decodeStringMap(R"(["A"])"));
    EXPECT_EQ(json::encodeText(json::StringMap{{"A", "x/y"}}), R"({"A":"x\/y"})");
}

TEST(ViewportJson, RawValueString) {
    EXPECT_EQ(json::encode(Viewport::tablet), "Tablet");
    EXPECT_EQ(json::encode(Viewport::none), "");
    EXPECT_EQ(json::decodeViewportValue(nlohmann::json("Desktop")), Viewport::desktop);
    EXPECT_FALSE(json::decodeViewportValue(nlohmann::json("tablet")));
    EXPECT_FALSE(json::decodeViewportValue(nlohmann::json(1)));
}

} // namespace
} // namespace vesmara

namespace vesmara {
namespace {

TEST(JsonText, AppendStringMatchesTheGeneralWriterAndRepairsBadUtf8) {
    const std::string samples[] = {"plain", "a/b \"q\" \\ back", "tab\tnew\nline\x01", "Ünïcode ✓ 😀", ""};
    for (const auto& sample : samples) {
        std::string out;
        json::appendString(out, sample);
        EXPECT_EQ(out, json::toText(nlohmann::json(sample))) << sample;
        EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(), sample);
    }
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case broken[] = {
        {"a\xff" "b", "a\xEF\xBF\xBD" "b"},
        {"\xC3", "\xEF\xBF\xBD"},                       // truncated sequence
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},       // overlong slash
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
    };
    for (const auto& c : broken) {
        std::string out;
        json::appendString(out, c.input);
        EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(), c.expected);
    }
}

} // namespace
} // namespace vesmara

namespace vesmara {
namespace {

// The preset-array text reader takes a faster path than the JSON-value
// decoder; both must agree on every input.
TEST(PresetJson, TextReaderAgreesWithValueDecoder) {
    const std::string base = R"("name":"n","imageName":"i","userAgent":"u")";
    const std::string texts[] = {
        "[]",
        "[{" + base + "}]",
        "[{" + base + R"(,"id":"0f8fad5b-d9cb-469f-a165-70867728950e","source":"s","sources":["a","","b"],"viewport":"Mobile","isBuiltIn":false})" + "]",
        "[{" + base + R"(,"viewport":""},{)" + base + R"(,"viewport":null}])",
        "[{" + base + R"(,"viewport":"mobile"}])",
        "[{" + base + R"(,"viewport":{"x":1}}])",
        "[{" + base + R"(,"sources":["a",["b"]]}])",
        "[{" + base + R"(,"sources":["a",{"b":1}]}])",
        "[{" + base + R"(,"sources":null,"source":null}])",
        "[{" + base + R"(,"sources":"a"}])",
        "[{" + base + R"(,"source":["a"]}])",
        "[{" + base + R"(,"unknown":{"deep":[1,{"name":5}]},"more":[[]]}])",
        "[{" + base + R"(,"isBuiltIn":"yes"},{)" + base + R"(,"isBuiltIn":false,"isBuiltIn":null}])",
        "[{" + base + R"(,"name":7}])",
        "[{" + base + R"(,"name":{"a":1}}])",
        R"([{"name":7,"name":"again","imageName":"i","userAgent":"u"}])",
        R"([{"imageName":"i","userAgent":"u"}])",
        R"([{"name":null,"imageName":"i","userAgent":"u"}])",
        "[{" + base + "},1]",
        "[{" + base + "},[]]",
        "[[{" + base + "}]]",
        "{" + base + "}",
        R"("text")",
        "[{" + base + "}",
        "[{" + base + "}] trailing",
        "",
        "[{" + base + R"(,"id":5},{)" + base + R"(,"id":"nope"}])",
    };
    for (const auto& text : texts) {
        auto viaText = json::decodePresets(text);
        auto parsed = nlohmann::json::parse(text, nullptr, false);
        auto viaValue = parsed.is_discarded() ? std::nullopt : json::decodePresetsValue(parsed);
        ASSERT_EQ(viaText.has_value(), viaValue.has_value()) << text;
        if (!viaText) continue;
        ASSERT_EQ(viaText->size(), viaValue->size()) << text;
        for (std::size_t i = 0; i < viaText->size(); ++i) {
            const auto &a = (*viaText)[i], &b = (*viaValue)[i];
            EXPECT_EQ(a.name, b.name) << text;
            EXPECT_EQ(a.imageName, b.imageName) << text;
            EXPECT_EQ(a.userAgent, b.userAgent) << text;
            EXPECT_EQ(a.source, b.source) << text;
            EXPECT_EQ(a.sources, b.sources) << text;
            EXPECT_EQ(a.viewport, b.viewport) << text;
            EXPECT_EQ(a.isBuiltIn, b.isBuiltIn) << text;
            if (text.find("0f8fad5b") != std::string::npos) {
                EXPECT_EQ(a.id, b.id) << text;
            }
        }
    }
}

} // namespace
} // namespace vesmara

namespace vesmara {
namespace {

// `levels` of arrays nested in one another, so that the text has that many
// levels more than its surroundings.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Every stored list is read with a bound on its nesting: deeper text is
// malformed (read as nothing stored), however it is shaped, and reading
// costs no recursion.
TEST(StoredJson, NestingDeeperThanTheBoundIsMalformed) {
    const std::string preset = R"("name":"n","imageName":"i","userAgent":"u")";
    const std::string site = R"("domain":"d","userAgent":"u")";
    struct Reader {
        const char* name;
        std::size_t ownLevels;  // levels of the record itself around the unknown member
        std::function<bool(const std::string& unknownMember)> reads;
    };
    const Reader readers[] = {
        {"presets", 2, [&](const std::string& x) { return json::decodePresets("[{" + preset + ",\"x\":" + x + "}]").has_value(); }},
        {"preset map", 2, [&](const std::string& x) { return json::decodePresetMap("{\"k\":{" + preset + ",\"x\":" + x + "}}").has_value(); }},
        {"site settings", 2, [&](const std::string& x) { return json::decodeSiteSettings("[{" + site + ",\"x\":" + x + "}]").has_value(); }},
        {"string map", 1, [&](const std::string& x) { return json::decodeStringMap(x).has_value(); }},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        const std::size_t room = platform::maxJsonDepth - reader.ownLevels;
        if (reader.ownLevels == 2) {
            EXPECT_TRUE(reader.reads(nested(room))) << "as deep as the bound allows";
            EXPECT_FALSE(reader.reads(nested(room + 1)));
            EXPECT_FALSE(reader.reads(std::string(200000, '[') + std::string(200000, ']')));
            std::string objects;
            for (int i = 0; i < 100000; ++i) objects += R"({"a":)";
            EXPECT_FALSE(reader.reads(objects + "1" + std::string(100000, '}')));
        } else {
            const std::string deep = "{\"a\":\"b\",\"c\":" + nested(platform::maxJsonDepth) + "}";
            EXPECT_FALSE(reader.reads(deep));
            EXPECT_FALSE(reader.reads(std::string(200000, '[')));
        }
    }
}

TEST(StoredJson, BoundedParserIsStrictJson) {
    EXPECT_TRUE(platform::parseBoundedJson(nested(64)));
    EXPECT_FALSE(platform::parseBoundedJson(nested(65)));
    EXPECT_TRUE(platform::parseBoundedJson(nested(3), 3));
    EXPECT_FALSE(platform::parseBoundedJson(nested(4), 3));
    EXPECT_EQ(*platform::parseBoundedJson(R"({"a":[1,{"b":null}],"a":"last"})"), nlohmann::json::parse(R"({"a":"last"})"));
    for (const char* bad : {"", "[1] trailing", "[1", "{\"a\":1,}", "\"\xff\"", "[1]\n[2]", "/* c */ 1"})
        EXPECT_FALSE(platform::parseBoundedJson(bad)) << bad;
}

// The site-list text reader takes a faster path than the JSON-value
// decoder; both must agree on every input.
TEST(SiteSettingJson, TextReaderAgreesWithValueDecoder) {
    const std::string base = R"("domain":"d","userAgent":"u")";
    const std::string texts[] = {
        "[]",
        "[{" + base + "}]",
        "[{" + base + R"(,"viewport":"Mobile"},{"userAgent":"v","domain":"e","viewport":null}])",
        "[{" + base + R"(,"viewport":""}])",
        "[{" + base + R"(,"viewport":"mobile"}])",
        "[{" + base + R"(,"viewport":{"x":1}}])",
        "[{" + base + R"(,"viewport":["Mobile"]}])",
        "[{" + base + R"(,"viewport":1}])",
        "[{" + base + R"(,"unknown":{"deep":[1,{"domain":5}]},"more":[[]],"n":null,"t":true}])",
        "[{" + base + R"(,"domain":7}])",
        "[{" + base + R"(,"domain":{"a":1}}])",
        "[{" + base + R"(,"userAgent":null}])",
        R"([{"domain":7,"domain":"again","userAgent":"u"}])",
        R"([{"userAgent":"u"}])",
        R"([{"domain":"d","userAgent":["u"]}])",
        "[{" + base + "},1]",
        "[{" + base + "},null]",
        "[{" + base + "},[]]",
        "[[{" + base + "}]]",
        "{" + base + "}",
        R"("text")",
        "7",
        "[{" + base + "}",
        "[{" + base + "}] trailing",
        "",
    };
    for (const auto& text : texts) {
        auto viaText = json::decodeSiteSettings(text);
        auto parsed = nlohmann::json::parse(text, nullptr, false);
        auto viaValue = parsed.is_discarded() ? std::nullopt : json::decodeSiteSettingsValue(parsed);
        ASSERT_EQ(viaText.has_value(), viaValue.has_value()) << text;
        if (!viaText) continue;
        ASSERT_EQ(viaText->size(), viaValue->size()) << text;
        for (std::size_t i = 0; i < viaText->size(); ++i) {
            EXPECT_EQ((*viaText)[i].domain, (*viaValue)[i].domain) << text;
            EXPECT_EQ((*viaText)[i].userAgent, (*viaValue)[i].userAgent) << text;
            EXPECT_EQ((*viaText)[i].viewport, (*viaValue)[i].viewport) << text;
        }
    }
}

} // namespace
} // namespace vesmara
