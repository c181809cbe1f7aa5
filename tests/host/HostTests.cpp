// Drives the real vesmara-extension executable through its standard input
// and output, as the browser does.

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Model/StoreKeys.h"
#include "HostRegistration.h"
#include "NativeMessagingHost.h"
#include "SafariWebExtensionHandler.h"
#include "Platform/KeyValueStore.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vesmara {
namespace {

using nlohmann::json;

class HostTest : public ::testing::Test {
protected:
    test::TemporaryDirectory config;

    test::ProcessResult run(const std::string& input, const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> argv = {test::builtExecutable("vesmara-extension").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return test::runProcess(argv, input, {"XDG_CONFIG_HOME=" + config.path().string()});
    }

    std::filesystem::path storeFile() const {
        return config.path() / "group.org.vesmara.Vesmara" / "defaults.sqlite3";
    }

    // Whether a reply is the host's answer to a message of a shape it does
    // not know (SafariWebExtensionHandler.h).
    static bool fromAnotherVersion(const std::string& reply) {
        const auto parsed = json::parse(reply, nullptr, false);
        return parsed.is_object() && parsed.contains("message") && parsed["message"].is_object() &&
               parsed["message"].value("vesmaraVersion", "") == buildVersion() &&
               parsed["message"].value("error", "").starts_with(
                   "Vesmara and its browser extension are from different versions: ");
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
    EXPECT_TRUE(fromAnotherVersion(replies[3])) << replies[3];
    EXPECT_TRUE(fromAnotherVersion(replies[4])) << replies[4];
    EXPECT_EQ(replies[5], R"({"message":{}})");
    EXPECT_TRUE(fromAnotherVersion(replies[6])) << replies[6];
    // Log lines go to standard error, never into the frames.
    EXPECT_NE(result.standardError.find("\"Extension just asked native app for site settings\"\n"), std::string::npos);
    EXPECT_NE(result.standardError.find("\"Extension just asked native app to save settings\"\n"), std::string::npos);
}

// A frame carries one message: a second one after it makes the frame
// unreadable, and neither is acted on.
TEST_F(HostTest, AFrameOfTwoMessagesIsAnsweredAsUnreadableAndChangesNothing) {
    ASSERT_EQ(run(test::frame(R"({"function":"saveSettings","userAgent":"keep"})")).exitStatus, 0);
    const auto result =
        run(test::frame(R"({"function":"shouldExtensionUpdate"}{"function":"forceExtensionReset"})") +
            test::frame(R"({"function":"getSettings"})"));
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const auto replies = test::unframe(result.standardOutput);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_TRUE(fromAnotherVersion(replies[0])) << replies[0];
    EXPECT_EQ(json::parse(replies[1])["message"]["userAgent"], "keep");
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
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(fromAnotherVersion(replies[i])) << i << ": " << replies[i];
    EXPECT_EQ(replies[4], R"({"message":{"autoRefreshEnabled":"false"}})") << "and it goes on serving";
}

TEST_F(HostTest, HostileSiteListsAreStoredAsReceivedWithoutBuildingThem) {
    // The site list is text inside the message; the host reads it to check
    // its user agents. Deep or wide lists once took gigabytes there.
    const std::string deep(3000000, '[');
    std::string wide = "[";
    for (int i = 0; i < 1000000; ++i) wide += i ? ",[]" : "[]";
    wide += "]";
    const std::string* lists[] = {&deep, &wide};
    std::string input;
    for (const std::string* list : lists)
        input += test::frame(json({{"function", "saveSettings"}, {"siteSettings", *list}}).dump()) +
                 test::frame(R"({"function":"getSettingsPart","index":"0"})");
    const auto result = run(input);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const auto replies = test::unframe(result.standardOutput);
    ASSERT_EQ(replies.size(), 4u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(replies[2 * i], "{}");
        const auto part = json::parse(replies[2 * i + 1]);
        EXPECT_EQ(part["message"]["siteSettingsPart"].get<std::string>(), lists[i]->substr(0, 900000))
            << "not a list of site settings: kept as it came";
    }
}

// The host program, linked on its own, judges international names as the
// app does (it carries the part of ICU's data that IDNA reads): one is the
// same site as its ASCII form, and a site of its own otherwise.
TEST_F(HostTest, InternationalNamesAreJudgedAsTheAppJudgesThem) {
    const std::string twice = R"([{"domain":"b\u00fccher.de","userAgent":"A"},{"domain":"xn--bcher-kva.de","userAgent":"B"}])";
    const std::string once = R"([{"domain":"B\u00dcCHER.de","userAgent":"A"},{"domain":"\u2603.net","userAgent":"B"}])";
    const auto result = run(test::frame(json({{"function", "saveSettings"}, {"siteSettings", twice}}).dump()) +
                            test::frame(R"({"function":"getSettings"})") +
                            test::frame(json({{"function", "saveSettings"}, {"siteSettings", once}}).dump()) +
                            test::frame(R"({"function":"getSettings"})"));
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const auto replies = test::unframe(result.standardOutput);
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_FALSE(json::parse(replies[1])["message"].contains("siteSettings")) << replies[1];
    EXPECT_NE(result.standardError.find("an earlier entry names the same site"), std::string::npos) << result.standardError;
    EXPECT_EQ(json::parse(json::parse(replies[3])["message"]["siteSettings"].get<std::string>()), json::parse(once));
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

// The host notes each browser's check-in under its own key. Firefox names
// itself by its arguments; Chromium and Chrome pass the same origin and are
// told apart by the program that started the host (here a copy of the shell
// laid out where each browser's program lives, which starts the host as a
// child of its own).
TEST_F(HostTest, NotesTheCheckInOfEachBrowserUnderItsOwnKey) {
    const auto standardFile = config.path() / "org.vesmara.Vesmara" / "defaults.sqlite3";
    auto noted = [&](const std::string& key) -> std::optional<platform::KeyValueStore::Date> {
        if (!std::filesystem::exists(standardFile)) return std::nullopt;
        auto opened = platform::openStoreAt(standardFile);
        return opened.store ? opened.store->date(key) : std::nullopt;
    };
    test::TemporaryDirectory programs;
    auto startedBy = [&](const std::filesystem::path& browserProgram, const std::vector<std::string>& arguments) {
        const auto program = programs.path() / browserProgram.relative_path();
        std::filesystem::create_directories(program.parent_path());
        std::filesystem::copy_file("/bin/sh", program, std::filesystem::copy_options::overwrite_existing);
        std::vector<std::string> argv = {program.string(), "-c", "\"$0\" \"$@\"; exit $?",
                                         test::builtExecutable("vesmara-extension").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return test::runProcess(argv, test::frame(R"({"function":"getSettings"})"),
                                {"XDG_CONFIG_HOME=" + config.path().string()});
    };
    const std::string origin = "chrome-extension://" + std::string(chromiumExtensionId) + "/";

    ASSERT_EQ(startedBy("/usr/lib/chromium/chromium", {origin}).exitStatus, 0);
    ASSERT_TRUE(noted("ExtensionLastCheckIn.Chromium"));
    EXPECT_EQ(noted("ExtensionLastCheckIn"), noted("ExtensionLastCheckIn.Chromium")) << "the old key goes on";
    EXPECT_EQ(noted("ExtensionLastCheckIn.Chrome"), std::nullopt);
    EXPECT_EQ(noted("ExtensionLastCheckIn.Firefox"), std::nullopt);

    ASSERT_EQ(startedBy("/opt/google/chrome/chrome", {origin}).exitStatus, 0);
    EXPECT_TRUE(noted("ExtensionLastCheckIn.Chrome")) << "Chromium's minute does not hide Chrome";

    const auto manifest = config.path() / "mozilla" / "org.vesmara.vesmara.json";
    ASSERT_EQ(run(test::frame(R"({"function":"getSettings"})"), {manifest.string(), std::string(geckoExtensionId)})
                  .exitStatus,
              0);
    EXPECT_TRUE(noted("ExtensionLastCheckIn.Firefox"));

    // Another browser of the family: noted for any browser alone.
    const auto chromiumBefore = noted("ExtensionLastCheckIn.Chromium");
    const auto chromeBefore = noted("ExtensionLastCheckIn.Chrome");
    {
        auto opened = platform::openStoreAt(standardFile);
        ASSERT_TRUE(opened.store);
        ASSERT_TRUE(opened.store->remove("ExtensionLastCheckIn").ok());
    }
    ASSERT_EQ(startedBy("/opt/brave.com/brave/brave", {origin}).exitStatus, 0);
    EXPECT_TRUE(noted("ExtensionLastCheckIn"));
    EXPECT_EQ(noted("ExtensionLastCheckIn.Chromium"), chromiumBefore);
    EXPECT_EQ(noted("ExtensionLastCheckIn.Chrome"), chromeBefore);
}

// The browser starts the host for every message of the popup: a start that
// only reads finds the store as the last process left it and leaves it so
// (no log index rebuilt, nothing checkpointed), while what other processes
// wrote in between and the host's own saves still arrive.
TEST_F(HostTest, AStartThatOnlyReadsLeavesTheStoreFilesAsTheyAre) {
    auto getSettings = [&] {
        const auto result = run(test::frame(R"({"function":"getSettings"})"));
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        const auto replies = test::unframe(result.standardOutput);
        return replies.size() == 1 ? json::parse(replies[0])["message"] : json();
    };
    ASSERT_EQ(run(test::frame(R"({"function":"saveSettings","userAgent":"UA/1"})")).exitStatus, 0);
    const auto standardFile = config.path() / "org.vesmara.Vesmara" / "defaults.sqlite3";
    auto contents = [&] {
        std::vector<std::string> bytes;
        for (const auto& database : {storeFile(), standardFile})
            for (const char* suffix : {"", "-wal", "-shm"}) bytes.push_back(test::readFile(database.string() + suffix));
        return bytes;
    };
    const auto before = contents();
    EXPECT_EQ(getSettings()["userAgent"], "UA/1");
    EXPECT_EQ(getSettings()["userAgent"], "UA/1");
    EXPECT_TRUE(contents() == before) << "a start that only reads changed the store's files";

    {
        auto app = platform::openStoreAt(storeFile());
        ASSERT_TRUE(app.store) << app.error;
        EXPECT_TRUE(app.store->setString("UA/2", keys::userAgent).ok());
    }
    EXPECT_EQ(getSettings()["userAgent"], "UA/2");
    ASSERT_EQ(run(test::frame(R"({"function":"saveSettings","userAgent":"UA/3"})")).exitStatus, 0);
    EXPECT_EQ(getSettings()["userAgent"], "UA/3");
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

// A global user agent too large for any reply: the host refuses to save
// one, and one another writer stored is left out of the reply alone (it
// once made every later "getSettings" answer {}).
TEST_F(HostTest, AnOversizedUserAgentIsRefusedOrLeftOutAlone) {
    const std::string big(1536 * 1024, 'a');
    const json save = {{"function", "saveSettings"}, {"userAgent", big}, {"siteSettings", "[]"}};
    auto result = run(test::frame(save.dump()));
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    auto replies = test::unframe(result.standardOutput);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(json::parse(replies[0])["message"]["error"],
              "The settings were not saved: the user agent is 1572864 bytes long, more than the 65536 a user agent may take");
    {
        auto writer = platform::openStoreAt(storeFile());
        ASSERT_TRUE(writer.store) << writer.error;
        EXPECT_EQ(writer.store->string(keys::siteSettings), std::nullopt) << "nothing of the save was made";
        EXPECT_TRUE(writer.store->setString(big, keys::userAgent).ok());
        EXPECT_TRUE(writer.store->setString(R"([{"domain":"a.example","userAgent":"A"}])", keys::siteSettings).ok());
        EXPECT_TRUE(writer.store->setBool(true, keys::autoRefreshEnabled).ok());
    }
    result = run(test::frame(R"({"function":"getSettings"})") + test::frame(R"({"function":"shouldExtensionUpdate"})"));
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    replies = test::unframe(result.standardOutput);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(json::parse(replies[0]), json::parse(R"reply({"message":{"autoRefreshEnabled":"true",
        "siteSettings":"[{\"domain\":\"a.example\",\"userAgent\":\"A\"}]",
        "leftOut":{"userAgent":"it is 1572864 bytes long, more than one reply to the browser may carry (1048576 bytes)"}}})reply"));
    EXPECT_EQ(replies[1], R"({"message":{"shouldExtensionUpdate":false}})") << "the host keeps serving";
    EXPECT_EQ(result.standardError.find("over the browser's limit"), std::string::npos) << result.standardError;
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

// Nine custom presets of 120 kB once made every "getPresets" answer {}.
TEST_F(HostTest, PresetsOverTheBrowserLimitArriveInParts) {
    json presets = json::array();
    for (int i = 0; i < 9; ++i)
        presets.push_back({{"name", "Custom " + std::to_string(i)}, {"userAgent", std::string(120 * 1000, 'a' + i)}});
    {
        auto writer = platform::openStoreAt(storeFile());
        ASSERT_TRUE(writer.store) << writer.error;
        EXPECT_TRUE(writer.store->setString(presets.dump(), keys::extensionPresets).ok());
    }
    auto result = run(test::frame(R"({"function":"getPresets"})"));
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const auto first = json::parse(test::unframe(result.standardOutput).at(0))["message"];
    const auto count = first["presetsParts"].get<std::size_t>();
    ASSERT_GE(count, 2u) << first;
    std::string input;
    for (std::size_t i = 0; i < count; ++i)
        input += test::frame(json{{"function", "getPresetsPart"}, {"index", std::to_string(i)}}.dump());
    result = run(input);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    std::string joined;
    for (const auto& reply : test::unframe(result.standardOutput)) {
        EXPECT_LE(reply.size(), 1u << 20);
        const auto part = json::parse(reply)["message"];
        EXPECT_EQ(part["presetsHash"], first["presetsHash"]);
        joined += part["presetsPart"].get<std::string>();
    }
    EXPECT_EQ(json::parse(joined), presets);
    EXPECT_EQ(result.standardError.find("over the browser's limit"), std::string::npos) << result.standardError;
}

TEST_F(HostTest, InvalidUtf8IsAMalformedRequest) {
    const auto result = run(test::frame("{\"function\":\"getSettings\xff\"}"));
    EXPECT_EQ(result.exitStatus, 0);
    const auto replies = test::unframe(result.standardOutput);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_TRUE(fromAnotherVersion(replies[0])) << replies[0];
}

// Members the host does not read cost it nothing but their bytes (a frame
// of millions once took 14 times its size; bench_extension_memory): they
// are checked, then passed over, and the message is served.
TEST_F(HostTest, MembersItDoesNotReadArePassedOver) {
    std::string many = R"({"function":"getSettings")";
    for (int i = 0; i < 1000000; ++i) many += ",\"" + std::to_string(i) + "\":\"\"";
    many += "}";
    const auto result = run(test::frame(many) + test::frame(many.substr(0, many.size() - 1) + R"(,"last":1})"));
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const auto replies = test::unframe(result.standardOutput);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0], R"({"message":{"autoRefreshEnabled":"false"}})");
    EXPECT_TRUE(fromAnotherVersion(replies[1])) << "a member that is no string, even the last: " << replies[1];
}

// The extension's manifests carry the project's version, the one this host
// compares with what each message says.
TEST(ExtensionVersion, TheManifestsAreOfThisBuild) {
    for (const char* variant : {"chromium", "firefox"}) {
        const auto text = test::readFile(std::filesystem::path(VESMARA_EXTENSION_DIR) / variant / "manifest.json");
        EXPECT_EQ(json::parse(text).value("version", ""), buildVersion()) << variant;
    }
    EXPECT_FALSE(buildVersion().empty());
}

// The host on a long-lived connection: frames go in and come out one at a
// time, as the browser's port sends and receives them.
class LiveHost {
public:
    LiveHost(const std::filesystem::path& config, bool watchPossible) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<std::string> environment{"XDG_CONFIG_HOME=" + config.string()};
        if (!watchPossible) environment.push_back("VESMARA_EXTENSION_WATCH=off");
        for (char** entry = environ; *entry; ++entry)
            if (!std::string_view(*entry).starts_with("XDG_CONFIG_HOME=") &&
                !std::string_view(*entry).starts_with("VESMARA_EXTENSION_WATCH="))
                environment.emplace_back(*entry);
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = test::builtExecutable("vesmara-extension").string();
        char* argv[] = {program.data(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            throw std::runtime_error("cannot start the host");
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~LiveHost() {
        ::close(input_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::close(output_);
    }

    void send(const std::string& body) {
        const std::string bytes = test::frame(body);
        ASSERT_EQ(::write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // The next frame, or nothing when none comes within the time.
    std::optional<std::string> receive(std::chrono::milliseconds within) {
        std::uint32_t length = 0;
        if (!readExactly(reinterpret_cast<char*>(&length), sizeof length, within)) return std::nullopt;
        std::string body(length, '\0');
        if (!readExactly(body.data(), length, std::chrono::seconds(5))) return std::nullopt;
        return body;
    }

private:
    bool readExactly(char* buffer, std::size_t size, std::chrono::milliseconds within) {
        for (std::size_t done = 0; done < size;) {
            pollfd wait{output_, POLLIN, 0};
            if (::poll(&wait, 1, static_cast<int>(within.count())) <= 0) return false;
            const ssize_t got = ::read(output_, buffer + done, size - done);
            if (got <= 0) return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

TEST_F(HostTest, AWatchingConnectionIsToldWhenTheFlagIsRaised) {
    LiveHost host(config.path(), true);
    host.send(R"({"function":"getSettings"})");
    ASSERT_TRUE(host.receive(std::chrono::seconds(5)));
    host.send(R"({"function":"watchSettings"})");
    EXPECT_EQ(host.receive(std::chrono::seconds(5)), R"({"message":{"watching":true}})");

    // Another process (the app, the command line) writes what the extension
    // does not read: no news.
    auto writer = platform::openStoreAt(storeFile());
    ASSERT_TRUE(writer.store) << writer.error;
    EXPECT_TRUE(writer.store->setString("[]", keys::customPresets).ok());
    EXPECT_FALSE(host.receive(std::chrono::milliseconds(300))) << "a change the extension does not read is no news";

    // It changes a setting: news, also while the flag is down (another
    // browser's extension may have lowered it already).
    const std::string notice = R"({"notice":"shouldExtensionUpdate"})";
    EXPECT_TRUE(writer.store->setString("UA/2", keys::userAgent).ok());
    EXPECT_EQ(host.receive(std::chrono::seconds(5)), notice);
    host.send(R"({"function":"getSettings"})");
    ASSERT_TRUE(host.receive(std::chrono::seconds(5)));
    EXPECT_FALSE(host.receive(std::chrono::milliseconds(300))) << "told once";

    // It raises the flag.
    EXPECT_TRUE(writer.store->setBool(true, keys::shouldExtensionUpdate).ok());
    EXPECT_EQ(host.receive(std::chrono::seconds(5)), notice);

    // Told once until the extension asks again.
    EXPECT_TRUE(writer.store->setString("UA/3", keys::userAgent).ok());
    EXPECT_FALSE(host.receive(std::chrono::milliseconds(300)));

    // It acknowledges and reads: its own lowering of the flag is no news,
    // and the replies are as they always were.
    host.send(R"({"function":"hasExtensionUpdated"})");
    EXPECT_EQ(host.receive(std::chrono::seconds(5)), "{}");
    host.send(R"({"function":"shouldExtensionUpdate"})");
    EXPECT_EQ(host.receive(std::chrono::seconds(5)), R"({"message":{"shouldExtensionUpdate":false}})");
    EXPECT_FALSE(host.receive(std::chrono::milliseconds(300)));

    // The next change is told again.
    EXPECT_TRUE(writer.store->setBool(true, keys::shouldExtensionUpdate).ok());
    EXPECT_EQ(host.receive(std::chrono::seconds(5)), notice);
}

// A save from one browser's popup reaches every other browser: their
// long-lived hosts hear of it as of the app's changes, also when the saving
// browser's own extension acknowledged it before they looked at the flag.
TEST_F(HostTest, EveryWatchingHostHearsOfASaveMadeThroughAnother) {
    LiveHost first(config.path(), true), second(config.path(), true);
    for (LiveHost* host : {&first, &second}) {
        host->send(R"({"function":"getSettings"})");
        ASSERT_TRUE(host->receive(std::chrono::seconds(5)));
        host->send(R"({"function":"watchSettings"})");
        ASSERT_EQ(host->receive(std::chrono::seconds(5)), R"({"message":{"watching":true}})");
    }
    const std::string acknowledged = test::frame(R"({"function":"hasExtensionUpdated"})");
    const std::pair<const char*, std::string> cases[] = {
        {"a save", test::frame(R"({"function":"saveSettings","userAgent":"UA/1"})")},
        {"a save acknowledged at once",
         test::frame(R"({"function":"saveSettings","userAgent":"UA/2","globalViewport":"Mobile"})") + acknowledged},
        {"a site list saved against the list read, acknowledged at once",
         test::frame(json({{"function", "saveSettings"},
                           {"siteSettings", R"([{"domain":"a.example","userAgent":"A"}])"},
                           {"siteSettingsBase", siteListFingerprint("")}})
                         .dump()) +
             acknowledged},
        {"a reset acknowledged at once", test::frame(R"({"function":"forceExtensionReset"})") + acknowledged},
    };
    for (const auto& [what, input] : cases) {
        // The popup's host, started for the one save.
        const auto result = run(input);
        ASSERT_EQ(result.exitStatus, 0) << what << ": " << result.standardError;
        EXPECT_EQ(test::unframe(result.standardOutput).front(), "{}") << what;
        for (LiveHost* host : {&first, &second}) {
            EXPECT_EQ(host->receive(std::chrono::seconds(5)), R"({"notice":"shouldExtensionUpdate"})")
                << what << (host == &first ? " (first)" : " (second)");
            // It reads the settings, and hears nothing more of this change.
            host->send(R"({"function":"hasExtensionUpdated"})");
            EXPECT_EQ(host->receive(std::chrono::seconds(5)), "{}") << what;
            host->send(R"({"function":"getSettings"})");
            ASSERT_TRUE(host->receive(std::chrono::seconds(5))) << what;
        }
        for (LiveHost* host : {&first, &second})
            EXPECT_FALSE(host->receive(std::chrono::milliseconds(300))) << what << ": told once";
    }
}

TEST_F(HostTest, AHostThatCannotWatchSaysSoAndOnlyAnswers) {
    LiveHost host(config.path(), false);
    host.send(R"({"function":"watchSettings"})");
    EXPECT_EQ(host.receive(std::chrono::seconds(5)), R"({"message":{"watching":false}})");
    auto writer = platform::openStoreAt(storeFile());
    ASSERT_TRUE(writer.store) << writer.error;
    EXPECT_TRUE(writer.store->setBool(true, keys::shouldExtensionUpdate).ok());
    EXPECT_FALSE(host.receive(std::chrono::milliseconds(300)));
    host.send(R"({"function":"shouldExtensionUpdate"})");
    EXPECT_EQ(host.receive(std::chrono::seconds(5)), R"({"message":{"shouldExtensionUpdate":true}})");
}

// Another build's extension asking to watch is answered as such, and told
// of no change; this build's (or one that does not say) is watched for.
TEST_F(HostTest, OnlyAnExtensionOfThisBuildIsWatchedFor) {
    LiveHost host(config.path(), true);
    host.send(R"({"function":"watchSettings","version":"0.0.0-other"})");
    const auto refused = host.receive(std::chrono::seconds(5));
    ASSERT_TRUE(refused);
    EXPECT_TRUE(fromAnotherVersion(*refused)) << *refused;
    EXPECT_NE(refused->find("the extension is 0.0.0-other, Vesmara is "), std::string::npos) << *refused;
    auto writer = platform::openStoreAt(storeFile());
    ASSERT_TRUE(writer.store) << writer.error;
    EXPECT_TRUE(writer.store->setBool(true, keys::shouldExtensionUpdate).ok());
    EXPECT_FALSE(host.receive(std::chrono::milliseconds(300))) << "no notice for a connection that is not watched";

    host.send(json({{"function", "watchSettings"}, {"version", std::string(buildVersion())}}).dump());
    EXPECT_EQ(host.receive(std::chrono::seconds(5)), R"({"message":{"watching":true}})");
}

// When a watching connection is told of a change: looks at the store a few
// times after a write, until one finds the change, and one notice per change
// until the extension's next message.
TEST(NoticeSchedule, LooksAfterAWriteAndTellsOncePerMessage) {
    using namespace std::chrono_literals;
    NoticeSchedule notices;
    const auto t0 = NoticeSchedule::Clock::time_point() + 1h;
    EXPECT_EQ(notices.timeout(t0), -1) << "nothing written, nothing to look at";
    EXPECT_FALSE(notices.lookDue(t0));

    // Nothing found: the looks go on at 2, 20, 100, 500 and 2000 ms, then stop.
    notices.written(t0);
    EXPECT_EQ(notices.timeout(t0), 2);
    EXPECT_FALSE(notices.lookDue(t0 + 1ms));
    for (const auto after : {2ms, 20ms, 100ms, 500ms, 2000ms}) {
        EXPECT_EQ(notices.timeout(t0 + after - 1ms), 1) << after.count();
        ASSERT_TRUE(notices.lookDue(t0 + after)) << after.count();
        EXPECT_FALSE(notices.noticeAfter({})) << after.count();
    }
    EXPECT_EQ(notices.timeout(t0 + 3s), -1);
    EXPECT_FALSE(notices.lookDue(t0 + 3s));

    // The flag raised: told once, and not again before the next message,
    // however often the looks find it.
    notices.written(t0);
    EXPECT_TRUE(notices.noticeAfter({.raised = true, .changed = false}));
    EXPECT_TRUE(notices.lookDue(t0 + 20ms)) << "the flag alone keeps the looks going";
    EXPECT_FALSE(notices.noticeAfter({.raised = true, .changed = false}));
    notices.written(t0 + 1s);
    EXPECT_FALSE(notices.noticeAfter({.raised = true, .changed = true}));
    EXPECT_EQ(notices.timeout(t0 + 1s), -1) << "once the change shows, later looks would find no more";

    notices.messageCame();
    notices.written(t0 + 2s);
    EXPECT_TRUE(notices.noticeAfter({.raised = false, .changed = true}));
}

// The host reads each message as strict JSON would be read, keeping only the
// members its handler names, and hands anything else on as unreadable.
TEST(NativeMessagingHost, ReadsFlatMapsOfStringsAsJsonDoesAndKeepsOnlyWhatIsRead) {
    class Echo final : public MessageHandling {
    public:
        Outcome answer(const std::optional<json>& message) override {
            return {replyText(message ? *message : json{{"unreadable", true}})};
        }
        std::span<const std::string_view> messageMembers() const override { return kept; }
        std::string_view kept[2] = {"kept", "\xc3\xa9"};
    };
    const json unreadable = {{"unreadable", true}};
    const struct {
        std::string text;
        json read;  // the members kept, or `unreadable`
    } cases[] = {
        {R"({"function":"f","kept":"a","dropped":"b","version":"1"})", {{"function", "f"}, {"kept", "a"}, {"version", "1"}}},
        {" \t\r\n{ \"kept\" :\n\"a\" , \"dropped\":\"\" }\n ", {{"kept", "a"}}},
        {R"({})", json::object()},
        {R"({"kept":"1","kept":"2"})", {{"kept", "2"}}},
        {R"({"kept":"\"\\\/\b\f\n\r\t\u00e9\u20AC\ud83d\ude00\u0000x"})",
         {{"kept", std::string("\"\\/\b\f\n\r\t\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80") + std::string(1, '\0') + "x"}}},
        {"{\"kept\":\"caf\xc3\xa9 \xf0\x9f\x98\x80\"}", {{"kept", "caf\xc3\xa9 \xf0\x9f\x98\x80"}}},
        {R"({"\u00e9":"named by an escape"})", {{"\xc3\xa9", "named by an escape"}}},
        {R"({"kept":"a"} x)", unreadable},
        {R"({"kept":"a"}{})", unreadable},
        {R"({"kept":"a",})", unreadable},
        {R"({,"kept":"a"})", unreadable},
        {R"({"kept":"a")", unreadable},
        {R"({"kept" "a"})", unreadable},
        {R"({kept:"a"})", unreadable},
        {R"({'kept':'a'})", unreadable},
        {R"({"kept":1})", unreadable},
        {R"({"dropped":[]})", unreadable},
        {R"({"dropped":{}})", unreadable},
        {R"({"dropped":null})", unreadable},
        {R"({"dropped":true})", unreadable},
        {R"({"dropped":"\ud800"})", unreadable},
        {R"({"dropped":"\ud800x"})", unreadable},
        {R"({"dropped":"\ud83d\u0041"})", unreadable},
        {R"({"dropped":"\udc00"})", unreadable},
        {R"({"dropped":"\u12g4"})", unreadable},
        {R"({"dropped":"\u12"})", unreadable},
        {R"({"dropped":"\x"})", unreadable},
        {R"({"dropped":"\)", unreadable},
        {"{\"dropped\":\"a\nb\"}", unreadable},
        {"{\"dropped\":\"a\x7f\"}", {}},
        {"{\"dropped\":\"\xff\"}", unreadable},
        {"{\"dropped\":\"\xc0\xaf\"}", unreadable},
        {"{\"dropped\":\"\xed\xa0\x80\"}", unreadable},
        {"{\"dropped\":\"\xe2\x82\"}", unreadable},
        {"{\"\xff\":\"a\"}", unreadable},
        {R"(["kept","a"])", unreadable},
        {R"("kept")", unreadable},
        {"", unreadable},
        {" ", unreadable},
    };
    std::string input;
    for (const auto& c : cases) input += test::frame(c.text);
    int in[2], out[2], err[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    ::fcntl(out[1], F_SETPIPE_SZ, 1 << 20);
    ASSERT_LT(input.size(), 60000u) << "written before the host reads";
    ASSERT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(in[1]);
    const int status = runNativeMessagingHost(in[0], out[1], err[1], [] { return std::make_unique<Echo>(); });
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ::close(err[0]);
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
    ::close(out[0]);
    EXPECT_EQ(status, 0);
    const auto replies = test::unframe(bytes);
    ASSERT_EQ(replies.size(), std::size(cases));
    for (std::size_t i = 0; i < replies.size(); ++i) {
        const auto& c = cases[i];
        const json expected = c.read.is_null() ? json::object() : c.read;
        EXPECT_EQ(json::parse(replies[i]), expected) << c.text;
        // What a strict JSON reader makes of the same text.
        const auto whole = json::parse(c.text, nullptr, false);
        const bool flat = whole.is_object() && std::all_of(whole.begin(), whole.end(), [](const json& v) { return v.is_string(); });
        EXPECT_EQ(flat, expected != unreadable) << "as JSON reads it: " << c.text;
    }
}

// A handler's reply the browser would refuse goes out as an empty reply
// (the handler sends large texts in parts, so none of its own replies is
// over the limit), and the host goes on serving.
TEST(NativeMessagingHost, AReplyOverTheBrowserLimitGoesOutEmpty) {
    class Echo final : public MessageHandling {
    public:
        Outcome answer(const std::optional<json>& message) override {
            return {replyText({{"message", {{"text", std::string(std::stoul((*message)["size"].get<std::string>()), 'x')}}}})};
        }
    };
    int in[2], out[2], err[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    const std::string input = test::frame(R"({"size":"2000000"})") + test::frame(R"({"size":"3"})");
    ASSERT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(in[1]);
    const int status = runNativeMessagingHost(in[0], out[1], err[1], [] { return std::make_unique<Echo>(); });
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    auto drain = [](int fd) {
        std::string bytes;
        char buffer[4096];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
        ::close(fd);
        return bytes;
    };
    const auto replies = test::unframe(drain(out[0]));
    const auto errors = drain(err[0]);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(replies, (std::vector<std::string>{"{}", R"({"message":{"text":"xxx"}})"}));
    EXPECT_NE(errors.find("over the browser's limit of 1048576 bytes; answering with an empty one"), std::string::npos)
        << errors;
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
