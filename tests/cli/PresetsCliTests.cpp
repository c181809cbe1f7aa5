#include "CliTestSupport.h"

#include "Model/JsonCoding.h"
#include "Platform/KeyValueStore.h"

#include <nlohmann/json.hpp>

namespace vesmara {
namespace {

using Json = nlohmann::json;

const std::vector<std::string> kDefaultVisible{
    "Default (Don't Change)",     "Safari (iOS)",           "Safari (macOS)",
    "Microsoft Edge 144 (iOS)",   "Microsoft Edge 144 (macOS)", "Google Chrome 145 (iOS)",
    "Google Chrome 144 (macOS)",
};

class PresetsCli : public test::CliTest {};

TEST_F(PresetsCli, FreshStoreListsTheSevenVisiblePresetsAndPublishesThem) {
    auto result = cli({"presets", "list"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(firstColumn(result.standardOutput), kDefaultVisible);

    const auto reply = Json::parse(host(R"({"function":"getPresets"})"));
    const auto list = Json::parse(reply["message"]["presets"].get<std::string>());
    ASSERT_EQ(list.size(), 7u);
    std::vector<std::string> names;
    for (const auto& entry : list) {
        names.push_back(entry["name"]);
        EXPECT_EQ(entry["userAgent"].get<std::string>().find("%OS_"), std::string::npos) << "placeholders filled";
    }
    EXPECT_EQ(names, kDefaultVisible);
    EXPECT_NE(list[1]["userAgent"].get<std::string>().find("iPhone OS 18_5"), std::string::npos);
}

TEST_F(PresetsCli, HideUnhideAndTheHiddenList) {
    ASSERT_EQ(cli({"presets", "hide", "Safari (macOS)"}).exitStatus, 0);
    auto hidden = cli({"presets", "list", "--hidden", "--json"});
    ASSERT_EQ(hidden.exitStatus, 0);
    bool found = false;
    for (const auto& preset : Json::parse(hidden.standardOutput)) found |= preset["name"] == "Safari (macOS)";
    EXPECT_TRUE(found);
    EXPECT_EQ(firstColumn(cli({"presets", "list"}).standardOutput).size(), 6u);

    ASSERT_EQ(cli({"presets", "unhide", "Safari (macOS)"}).exitStatus, 0);
    EXPECT_EQ(firstColumn(cli({"presets", "list"}).standardOutput), kDefaultVisible);

    auto missing = cli({"presets", "unhide", "Safari (macOS)"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.standardError.find("no hidden preset is named \"Safari (macOS)\""), std::string::npos);
    EXPECT_EQ(cli({"presets", "hide", "Nothing Like This"}).exitStatus, 1);
}

TEST_F(PresetsCli, AddEditAndRemoveCustomPresets) {
    ASSERT_EQ(cli({"presets", "add", "--name", "Kiosk", "--user-agent", "Kiosk/1.0 (%OS_MAJOR%)", "--viewport",
                   "tablet", "--source", "https://example.com/kiosk"})
                  .exitStatus,
              0);
    auto listed = Json::parse(cli({"presets", "list", "--json"}).standardOutput);
    ASSERT_EQ(listed.size(), 8u);
    EXPECT_EQ(listed[7]["name"], "Kiosk");
    EXPECT_EQ(listed[7]["viewport"], "Tablet");
    EXPECT_EQ(listed[7]["isBuiltIn"], false);
    EXPECT_EQ(listed[7]["imageName"], "Safari");
    EXPECT_EQ(listed[7]["userAgent"], "Kiosk/1.0 (%OS_MAJOR%)") << "stored as typed";

    ASSERT_EQ(cli({"presets", "edit", "Kiosk", "--name", "Kiosk 2", "--viewport", "default"}).exitStatus, 0);
    listed = Json::parse(cli({"presets", "list", "--json"}).standardOutput);
    EXPECT_EQ(listed[7]["name"], "Kiosk 2");
    EXPECT_FALSE(listed[7].contains("viewport")) << "default means no viewport";

    ASSERT_EQ(cli({"presets", "remove", "Kiosk 2"}).exitStatus, 0);
    EXPECT_EQ(Json::parse(cli({"presets", "list", "--json"}).standardOutput).size(), 7u);
}

TEST_F(PresetsCli, EditingABuiltInPresetLasts) {
    ASSERT_EQ(cli({"presets", "edit", "Safari (macOS)", "--user-agent", "Edited/1.0", "--image", "globe"}).exitStatus, 0);
    const auto listed = Json::parse(cli({"presets", "list", "--json"}).standardOutput);
    EXPECT_EQ(listed[2]["name"], "Safari (macOS)");
    EXPECT_EQ(listed[2]["userAgent"], "Edited/1.0");
    EXPECT_EQ(listed[2]["imageName"], "globe");
    EXPECT_EQ(listed[2]["isBuiltIn"], true);

    auto refused = cli({"presets", "remove", "Safari (macOS)"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.standardError.find("hide it instead"), std::string::npos);
}

TEST_F(PresetsCli, ShowGivesWhatTheDetailScreenShows) {
    auto shown = cli({"presets", "show", "Safari (iOS)"});
    ASSERT_EQ(shown.exitStatus, 0) << shown.standardError;
    const auto text = lines(shown.standardOutput);
    ASSERT_GE(text.size(), 6u);
    EXPECT_EQ(text[0], "Name: Safari (iOS)");
    EXPECT_EQ(text[1], "Viewport: Mobile");
    EXPECT_NE(text[2].find("User agent: Mozilla/5.0 (iPhone; CPU iPhone OS %OS_MAJOR%"), std::string::npos)
        << "as stored, placeholders and all";
    EXPECT_EQ(text[3], "Kind: built-in");
    EXPECT_EQ(text[4], "References:");
    EXPECT_EQ(text[5], "  1. https://developer.mozilla.org/en-US/docs/Web/HTTP/Headers/User-Agent");

    // The empty user agent reads as the default preset, with no viewport
    // line and no references.
    EXPECT_EQ(lines(cli({"presets", "show", "Default (Don't Change)"}).standardOutput),
              (std::vector<std::string>{"Name: Default (Don't Change)", "User agent: Default (Don't Change)",
                                        "Kind: built-in"}));

    auto json = cli({"presets", "show", "Firefox (Android)", "--json"});
    ASSERT_EQ(json.exitStatus, 0) << json.standardError;
    const auto preset = Json::parse(json.standardOutput);
    EXPECT_EQ(preset["name"], "Firefox (Android)");
    EXPECT_EQ(preset["viewport"], "Mobile");
    EXPECT_EQ(preset["isBuiltIn"], true);
    EXPECT_EQ(preset["isHidden"], true);
    EXPECT_EQ(preset["references"].size(), 1u);
    EXPECT_EQ(preset["filledUserAgent"].get<std::string>().find("%OS_"), std::string::npos);

    EXPECT_EQ(cli({"presets", "show", "No Such Preset"}).exitStatus, 1);
    EXPECT_EQ(cli({"presets", "show"}).exitStatus, 2);
}

TEST_F(PresetsCli, EditSourceSetsTheFirstReferenceAndKeepsTheOthers) {
    ASSERT_EQ(cli({"presets", "add", "--name", "Kiosk", "--user-agent", "Kiosk/1.0"}).exitStatus, 0);
    ASSERT_EQ(cli({"presets", "edit", "Kiosk", "--source", "https://example.com/kiosk"}).exitStatus, 0);
    auto references = Json::parse(cli({"presets", "show", "Kiosk", "--json"}).standardOutput)["references"];
    EXPECT_EQ(references, Json::array({"https://example.com/kiosk"}));

    // A built-in preset's further references stay behind the new one.
    ASSERT_EQ(cli({"presets", "edit", "Safari (iOS)", "--source", "https://example.com/safari"}).exitStatus, 0);
    references = Json::parse(cli({"presets", "show", "Safari (iOS)", "--json"}).standardOutput)["references"];
    EXPECT_EQ(references, Json::array({"https://example.com/safari",
                                       "https://developer.apple.com/documentation/safari-release-notes"}));

    // An empty text removes it.
    ASSERT_EQ(cli({"presets", "edit", "Kiosk", "--source", ""}).exitStatus, 0);
    EXPECT_TRUE(Json::parse(cli({"presets", "show", "Kiosk", "--json"}).standardOutput)["references"].empty());
}

TEST_F(PresetsCli, UsageErrorsExitTwoAndUnknownNamesExitOne) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{}, 2, "usage: vesmara-cli"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"presets"}, 2, "presets needs a command"},
        {{"presets", "list", "--colour"}, 2, "unknown option --colour"},
        {{"presets", "list", "extra"}, 2, "unexpected argument"},
        {{"presets", "add", "--user-agent", "x"}, 2, "needs --name"},
        {{"presets", "add", "--name", "x"}, 2, "needs --user-agent"},
        {{"presets", "add", "--name", "x", "--user-agent", "y", "--viewport", "huge"}, 2, "viewport must be"},
        {{"presets", "add", "--name"}, 2, "--name needs a value"},
        {{"presets", "hide"}, 2, "missing preset name"},
        {{"presets", "edit", "No Such Preset", "--name", "x"}, 1, "no preset is named"},
        {{"presets", "remove", "No Such Preset"}, 1, "no custom preset is named"},
    };
    for (const auto& c : cases) {
        auto result = cli(c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(result.exitStatus, c.status) << joined;
        EXPECT_NE(result.standardError.find(c.message), std::string::npos) << joined << ": " << result.standardError;
    }
    EXPECT_EQ(cli({"--help"}).exitStatus, 0);
}

// What the library's rules refuse is a usage error, and nothing is written.
TEST_F(PresetsCli, NamesAreOneEachAndUserAgentsNeverEmpty) {
    ASSERT_EQ(cli({"presets", "add", "--name", "Kiosk", "--user-agent", "Kiosk/1.0"}).exitStatus, 0);
    const auto before = cli({"presets", "list", "--json"}).standardOutput;
    const auto publishedBefore = host(R"({"function":"getPresets"})");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"add", "--name", "Safari (iOS)", "--user-agent", "A/1"}, "another preset is already named \"Safari (iOS)\""},
        {{"add", "--name", " safari (IOS) ", "--user-agent", "A/1"}, "already named \"Safari (iOS)\""},
        {{"add", "--name", "Firefox (Android)", "--user-agent", "A/1"}, "already named \"Firefox (Android)\""},  // hidden
        {{"add", "--name", "KIOSK", "--user-agent", "A/1"}, "already named \"Kiosk\""},
        {{"add", "--name", "   ", "--user-agent", "A/1"}, "name must not be empty"},
        {{"add", "--name", "Blank", "--user-agent", ""}, "user agent must not be empty"},
        {{"edit", "Kiosk", "--name", "Safari (macOS)"}, "already named \"Safari (macOS)\""},
        {{"edit", "Kiosk", "--user-agent", ""}, "user agent must not be empty"},
        {{"edit", "Safari (iOS)", "--user-agent", ""}, "user agent must not be empty"},
        {{"edit", "Safari (iOS)", "--name", "kiosk"}, "already named \"Kiosk\""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"presets"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        const auto result = cli(args);
        EXPECT_EQ(result.exitStatus, 2) << joined;
        EXPECT_NE(result.standardError.find(c.message), std::string::npos) << joined << ": " << result.standardError;
        EXPECT_EQ(cli({"presets", "list", "--json"}).standardOutput, before) << joined << ": nothing changed";
    }
    EXPECT_EQ(host(R"({"function":"getPresets"})"), publishedBefore) << "nor was anything published";

    // The names a preset already has (in another case, or with spaces) are its own.
    ASSERT_EQ(cli({"presets", "edit", "Kiosk", "--name", " KIOSK "}).exitStatus, 0);
    EXPECT_EQ(Json::parse(cli({"presets", "list", "--json"}).standardOutput).back()["name"], "KIOSK");
}

TEST_F(PresetsCli, PresetsStoredWithOneNameStillLoadAndCanBeEdited) {
    ASSERT_EQ(cli({"presets", "list"}).exitStatus, 0);  // makes the store
    {
        auto opened = platform::openStoreAt(config.path() / "group.org.vesmara.Vesmara" / "defaults.sqlite3");
        ASSERT_TRUE(opened.store) << opened.error;
        Preset a, b;
        a.name = b.name = "Twin";
        a.imageName = b.imageName = "Safari";
        a.userAgent = "Twin/1";
        b.userAgent = "Twin/2";
        ASSERT_TRUE(opened.store->setString(json::encodeText(std::vector<Preset>{a, b}), "CustomPresets").ok());
    }
    auto listed = Json::parse(cli({"presets", "list", "--json"}).standardOutput);
    ASSERT_EQ(listed.size(), 9u);
    EXPECT_EQ(listed[7]["name"], "Twin");
    EXPECT_EQ(listed[8]["name"], "Twin");
    auto edited = cli({"presets", "edit", "Twin", "--user-agent", "Twin/3"});
    EXPECT_EQ(edited.exitStatus, 0) << edited.standardError;
    listed = Json::parse(cli({"presets", "list", "--json"}).standardOutput);
    EXPECT_EQ(listed[7]["userAgent"], "Twin/3") << "the first of the name";
    EXPECT_EQ(listed[8]["userAgent"], "Twin/2");
}

} // namespace
} // namespace vesmara
