// Drives the real vesmara-extension executable through its standard input
// and output, as the browser does.

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/KeyValueStore.h"

#include <chrono>
#include <cstring>

namespace vesmara {
namespace {

using nlohmann::json;

class HostTest : public ::testing::Test {
protected:
    test::TemporaryDirectory config;

    test::ProcessResult run(const std::string& input) {
        return test::runProcess({test::builtExecutable("vesmara-extension").string()}, input,
                                {"XDG_CONFIG_HOME=" + config.path().string()});
    }

    std::filesystem::path storeFile() const {
        return config.path() / "group.org.vesmara.Vesmara" / "defaults.sqlite3";
    }

    static std::string lengthOnly(std::uint32_t length) {
        std::string bytes(sizeof length, '\0');
        std::memcpy(bytes.data(), &length, sizeof length);
        return bytes;
    }
};

TEST_F(HostTest, AnswersEveryMessageOfALongLivedConnectionInOrder) {
    const auto result = run(test::frame(R"({"function":"getSettings"})") +
                            test::frame(R"({"function":"saveSettings","userAgent":"UA/1","siteSettings":"[{\"domain\":\"a\",\"userAgent\":\"x\\/y\"}]"})") +
                            test::frame(R"({"function":"getSettings"})") + test::frame("not json") +
                            test::frame(R"([1,2])") + test::frame(R"({"function":"getPresets"})") + test::frame(""));
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    const auto replies = test::unframe(result.standardOutput);
    ASSERT_EQ(replies.size(), 7u);
    EXPECT_EQ(replies[0], R"({"message":{"autoRefreshEnabled":"false"}})");
    EXPECT_EQ(replies[1], "{}");
    EXPECT_EQ(json::parse(replies[2]), json::parse(R"({"message":{"autoRefreshEnabled":"false","userAgent":"UA/1",
        "siteSettings":"[{\"domain\":\"a\",\"userAgent\":\"x/y\"}]"}})"));
    EXPECT_EQ(replies[3], "{}");
    EXPECT_EQ(replies[4], "{}");
    EXPECT_EQ(replies[5], R"({"message":{}})");
    EXPECT_EQ(replies[6], "{}");
    // Log lines go to standard error, never into the frames.
    EXPECT_NE(result.standardError.find("\"Extension just asked native app for site settings\"\n"), std::string::npos);
    EXPECT_NE(result.standardError.find("\"Extension just asked native app to save settings\"\n"), std::string::npos);
}

TEST_F(HostTest, HostileShapesAreAnsweredAsMalformedWithoutBuildingThem) {
    // Deep nesting once crashed the host while it copied the parsed
    // message; huge numbers of tiny values took gigabytes.
    std::string deepObject, deepArray(131000, '[');
    for (int i = 0; i < 65000; ++i) deepObject += R"({"a":)";
    std::string tinyValues = "[";
    for (int i = 0; i < 2000000; ++i) tinyValues += i ? ",[]" : "[]";
    tinyValues += "]";
    const std::string wide = R"({"function":"getSettings","extra":)" + tinyValues + "}";
    const auto result = run(test::frame(deepObject) + test::frame(deepArray) + test::frame(wide) +
                            test::frame(R"({"function":"getSettings","n":1})") +
                            test::frame(R"({"function":"getSettings"})"));
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const auto replies = test::unframe(result.standardOutput);
    ASSERT_EQ(replies.size(), 5u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(replies[i], "{}") << i;
    EXPECT_EQ(replies[4], R"({"message":{"autoRefreshEnabled":"false"}})") << "and it goes on serving";
}

// Set Up says when the extension last reached Vesmara: the host notes the
// time of a request in the app's standard store (never the shared one), at
// most once a minute.
TEST_F(HostTest, NotesWhenItLastServedTheExtensionAtMostOnceAMinute) {
    const auto standardFile = config.path() / "org.vesmara.Vesmara" / "defaults.sqlite3";
    auto lastCheckIn = [&]() -> std::optional<platform::KeyValueStore::Date> {
        if (!std::filesystem::exists(standardFile)) return std::nullopt;
        auto opened = platform::openStoreAt(standardFile);
        return opened.store ? opened.store->date("ExtensionLastCheckIn") : std::nullopt;
    };

    ASSERT_EQ(run(test::frame("not json")).exitStatus, 0);
    EXPECT_EQ(lastCheckIn(), std::nullopt) << "a message without a function is no check-in";

    const auto before = std::chrono::system_clock::now();
    ASSERT_EQ(run(test::frame(R"({"function":"shouldExtensionUpdate"})")).exitStatus, 0);
    const auto first = lastCheckIn();
    ASSERT_TRUE(first);
    EXPECT_GE(*first, before - std::chrono::seconds(1));
    EXPECT_LE(*first, std::chrono::system_clock::now() + std::chrono::seconds(1));
    auto shared = platform::openStoreAt(storeFile());
    ASSERT_TRUE(shared.store);
    EXPECT_EQ(shared.store->date("ExtensionLastCheckIn"), std::nullopt) << "not in the shared store";

    ASSERT_EQ(run(test::frame(R"({"function":"getSettings"})") + test::frame(R"({"function":"getPresets"})")).exitStatus, 0);
    EXPECT_EQ(lastCheckIn(), first) << "within the minute nothing is written";

    {
        auto opened = platform::openStoreAt(standardFile);
        ASSERT_TRUE(opened.store);
        EXPECT_TRUE(opened.store->setDate(*first - std::chrono::seconds(90), "ExtensionLastCheckIn").ok());
    }
    ASSERT_EQ(run(test::frame(R"({"function":"getSettings"})")).exitStatus, 0);
    EXPECT_GE(*lastCheckIn(), *first) << "a minute later the time is noted again";
}

TEST_F(HostTest, EmptyInputEndsCleanly) {
    const auto result = run("");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(result.standardOutput.empty());
    EXPECT_FALSE(std::filesystem::exists(storeFile())) << "no message, no store";
}

TEST_F(HostTest, BrokenFramesEndTheHostWithoutTouchingTheStore) {
    struct Case {
        const char* what;
        std::string input;
        const char* reason;
    };
    const Case cases[] = {
        {"partial length", std::string("\x05\x00", 2), "inside a message length"},
        {"partial body", lengthOnly(100) + "{\"function\"", "inside a message"},
        {"huge length", lengthOnly(0xFFFFFFF0u) + "{}", "over the limit"},
        {"just over 64 MiB", lengthOnly((64u << 20) + 1), "over the limit"},
    };
    for (const auto& c : cases) {
        const auto result = run(c.input);
        EXPECT_EQ(result.exitStatus, 1) << c.what;
        EXPECT_TRUE(result.standardOutput.empty()) << c.what;
        EXPECT_NE(result.standardError.find(c.reason), std::string::npos) << c.what << ": " << result.standardError;
        EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1) << c.what;
        EXPECT_FALSE(std::filesystem::exists(storeFile())) << c.what;
    }

    // Earlier complete messages are still answered before the broken one.
    const auto result = run(test::frame(R"({"function":"shouldExtensionUpdate"})") + lengthOnly(10));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(test::unframe(result.standardOutput),
              std::vector<std::string>{R"({"message":{"shouldExtensionUpdate":false}})"});
}

TEST_F(HostTest, ReplyOverTheBrowserLimitBecomesAnEmptyReply) {
    // A global user agent bigger than 1 MiB, saved through the host itself
    // (a site list that large goes in parts instead, see below).
    const std::string big(1100 * 1024, 'a');
    json save = {{"function", "saveSettings"}, {"userAgent", big}};
    const auto result = run(test::frame(save.dump()) + test::frame(R"({"function":"getSettings"})") +
                            test::frame(R"({"function":"shouldExtensionUpdate"})"));
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    const auto replies = test::unframe(result.standardOutput);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[1], "{}");
    EXPECT_EQ(replies[2], R"({"message":{"shouldExtensionUpdate":false}})") << "the host keeps serving";
    EXPECT_NE(result.standardError.find("over the browser's limit"), std::string::npos);
}

TEST_F(HostTest, ASiteListOverTheBrowserLimitArrivesInParts) {
    json list = json::array();
    for (std::size_t i = 0, size = 0; size < (5u << 20) / 2; ++i) {
        list.push_back({{"domain", "site" + std::to_string(i) + ".example"},
                        {"userAgent", "Mozilla/5.0 (Agent " + std::to_string(i % 7) + ") Safari/604.1"}});
        size += list.back().dump().size() + 1;
    }
    const json save = {{"function", "saveSettings"}, {"siteSettings", list.dump()}};
    auto result = run(test::frame(save.dump()) + test::frame(R"({"function":"getSettings"})"));
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    auto replies = test::unframe(result.standardOutput);
    ASSERT_EQ(replies.size(), 2u);
    const auto first = json::parse(replies[1])["message"];
    const auto count = first["siteSettingsParts"].get<std::size_t>();
    ASSERT_GE(count, 3u) << replies[1];

    // As the extension asks, on one connection; each reply within the limit.
    std::string input;
    for (std::size_t i = 0; i < count; ++i)
        input += test::frame(json{{"function", "getSettingsPart"}, {"index", std::to_string(i)}}.dump());
    result = run(input);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    replies = test::unframe(result.standardOutput);
    ASSERT_EQ(replies.size(), count);
    std::string joined;
    for (const auto& reply : replies) {
        EXPECT_LE(reply.size(), 1u << 20);
        const auto part = json::parse(reply)["message"];
        EXPECT_EQ(part["siteSettingsHash"], first["siteSettingsHash"]);
        joined += part["siteSettingsPart"].get<std::string>();
    }
    EXPECT_EQ(json::parse(joined), list);
    EXPECT_EQ(result.standardError.find("over the browser's limit"), std::string::npos) << result.standardError;
}

TEST_F(HostTest, InvalidUtf8IsAMalformedRequest) {
    const auto result = run(test::frame("{\"function\":\"getSettings\xff\"}"));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(test::unframe(result.standardOutput), std::vector<std::string>{"{}"});
}

TEST_F(HostTest, UnopenableStoreStopsTheHost) {
    test::writeFile(config.path() / "group.org.vesmara.Vesmara", "a file where the folder should be");
    const auto result = run(test::frame(R"({"function":"getSettings"})"));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(result.standardOutput.empty()) << "no reply is sent";
    EXPECT_NE(result.standardError.find("cannot open the settings store"), std::string::npos) << result.standardError;
}

} // namespace
} // namespace vesmara
