// vesmara-extension --register / --unregister, run as a user would, with
// HOME and XDG_CONFIG_HOME pointing into a temporary folder.

#include "HostRegistration.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace vesmara {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class RegistrationTest : public ::testing::Test {
protected:
    test::TemporaryDirectory root;
    fs::path home = root.path() / "home";
    fs::path config = root.path() / "config";

    test::ProcessResult host(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), test::builtExecutable("vesmara-extension").string());
        return test::runProcess(args, input,
                                {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + config.string()});
    }

    fs::path chromiumManifest() const { return config / "chromium/NativeMessagingHosts/org.vesmara.vesmara.json"; }
    fs::path chromeManifest() const { return config / "google-chrome/NativeMessagingHosts/org.vesmara.vesmara.json"; }
    fs::path firefoxManifest() const { return home / ".mozilla/native-messaging-hosts/org.vesmara.vesmara.json"; }

    static json readJson(const fs::path& file) {
        auto value = json::parse(test::readFile(file), nullptr, false);
        EXPECT_FALSE(value.is_discarded()) << file;
        return value;
    }

    // Every file below the temporary root, for "nothing else was written".
    std::vector<fs::path> allFiles() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(root.path()))
            if (entry.is_regular_file()) files.push_back(entry.path());
        return files;
    }
};

TEST_F(RegistrationTest, RegisterWritesOneManifestPerBrowserAllowingOnlyOurExtension) {
    const auto result = host({"--register"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;

    const std::string executable = fs::canonical(test::builtExecutable("vesmara-extension")).string();
    for (const auto& file : {chromiumManifest(), chromeManifest()}) {
        ASSERT_TRUE(fs::exists(file)) << file;
        const json manifest = readJson(file);
        EXPECT_EQ(manifest["name"], "org.vesmara.vesmara");
        EXPECT_EQ(manifest["type"], "stdio");
        EXPECT_EQ(manifest["path"], executable) << "the running program, by absolute path";
        EXPECT_EQ(manifest["allowed_origins"], json::array({"chrome-extension://ljkijgoacblpapnmejdfcccopakijkoi/"}));
        EXPECT_FALSE(manifest.contains("allowed_extensions"));
        EXPECT_NE(result.standardOutput.find(file.string()), std::string::npos) << "tells where it wrote";
    }
    const json firefox = readJson(firefoxManifest());
    EXPECT_EQ(firefox["name"], "org.vesmara.vesmara");
    EXPECT_EQ(firefox["path"], executable);
    EXPECT_EQ(firefox["allowed_extensions"], json::array({"vesmara@vesmara.org"}));
    EXPECT_FALSE(firefox.contains("allowed_origins"));
    EXPECT_EQ(allFiles().size(), 3u);

    struct stat info {};
    ASSERT_EQ(::stat(chromiumManifest().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u) << "the browser must be able to read it, nobody else to write it";

    // Registering again replaces the files in place.
    EXPECT_EQ(host({"--register"}).exitStatus, 0);
    EXPECT_EQ(allFiles().size(), 3u);
}

TEST_F(RegistrationTest, UserDataDirectoryTakesTheManifestForThatProfileOnly) {
    const fs::path profile = root.path() / "profile";
    auto result = host({"--register", "--browser", "chromium", "--user-data-dir", profile.string()});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const fs::path file = profile / "NativeMessagingHosts/org.vesmara.vesmara.json";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(readJson(file)["allowed_origins"], json::array({"chrome-extension://ljkijgoacblpapnmejdfcccopakijkoi/"}));
    EXPECT_EQ(allFiles(), std::vector<fs::path>{file}) << "no per-user manifest besides";

    // Without --browser a profile directory means Chromium; the = form works too.
    result = host({"--unregister", "--user-data-dir=" + profile.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(RegistrationTest, UnregisterRemovesOnlyTheChosenBrowsersManifests) {
    ASSERT_EQ(host({"--register"}).exitStatus, 0);
    auto result = host({"--unregister", "--browser", "firefox"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_FALSE(fs::exists(firefoxManifest()));
    EXPECT_TRUE(fs::exists(chromiumManifest()));
    EXPECT_TRUE(fs::exists(chromeManifest()));

    result = host({"--unregister"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_TRUE(allFiles().empty());

    // Nothing left to remove is not an error.
    result = host({"--unregister", "--browser", "all"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.standardOutput.find("Not registered"), std::string::npos);
}

TEST_F(RegistrationTest, UsageErrorsExitWithTwoAndTouchNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"--register", "--browser", "opera"},
        {"--register", "--browser", "Chromium"},
        {"--unregister", "--browser", "edge"},
        {"--register", "--browser"},
        {"--register", "--colour", "blue"},
        {"--register", "--browser", "firefox", "--user-data-dir", "/tmp/x"},
        {"--register", "--browser", "all", "--user-data-dir", "/tmp/x"},
        {"--register", "--browser", "chrome", "--browser", "chromium"},
    };
    for (const auto& args : cases) {
        const auto result = host(args);
        EXPECT_EQ(result.exitStatus, 2) << args.back();
        EXPECT_NE(result.standardError.find("usage:"), std::string::npos) << args.back();
        EXPECT_TRUE(result.standardOutput.empty()) << args.back();
    }
    EXPECT_TRUE(allFiles().empty());
}

TEST_F(RegistrationTest, WithoutXdgConfigHomeChromiumLooksUnderDotConfig) {
    UserDirectories dirs;
    dirs.home = "/home/ann";
    EXPECT_EQ(userManifestDirectory(Browser::chromium, dirs), fs::path("/home/ann/.config/chromium/NativeMessagingHosts"));
    EXPECT_EQ(userManifestDirectory(Browser::chrome, dirs), fs::path("/home/ann/.config/google-chrome/NativeMessagingHosts"));
    EXPECT_EQ(userManifestDirectory(Browser::firefox, dirs), fs::path("/home/ann/.mozilla/native-messaging-hosts"));
    dirs.xdgConfigHome = "/cfg";
    EXPECT_EQ(userManifestDirectory(Browser::chromium, dirs), fs::path("/cfg/chromium/NativeMessagingHosts"));
    EXPECT_EQ(userManifestDirectory(Browser::firefox, dirs), fs::path("/home/ann/.mozilla/native-messaging-hosts"));
    EXPECT_EQ(userManifestDirectory(Browser::chromium, UserDirectories{}), std::nullopt);
}

TEST_F(RegistrationTest, HostServesOnlyTheCallersTheBrowserMayName) {
    const std::string input = test::frame(R"({"function":"shouldExtensionUpdate"})");
    const std::string answer = R"({"message":{"shouldExtensionUpdate":false}})";

    for (const auto& args : std::vector<std::vector<std::string>>{
             {"chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/"},
             {"chrome-extension://ljkijgoacblpapnmejdfcccopakijkoi.evil/"},
             {"/home/x/.mozilla/native-messaging-hosts/org.vesmara.vesmara.json", "other@example.org"}}) {
        const auto result = host(args, input);
        EXPECT_EQ(result.exitStatus, 1) << args.front();
        EXPECT_TRUE(result.standardOutput.empty()) << args.front();
        EXPECT_NE(result.standardError.find("refusing"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(config / "group.org.vesmara.Vesmara")) << "a refused caller never opens the store";

    // Chromium names our extension's origin; Firefox our manifest and add-on id.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"chrome-extension://ljkijgoacblpapnmejdfcccopakijkoi/"},
             {"/usr/lib/mozilla/native-messaging-hosts/org.vesmara.vesmara.json", "vesmara@vesmara.org"},
             {}}) {
        const auto result = host(args, input);
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        const auto replies = test::unframe(result.standardOutput);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0], answer);
    }

}

} // namespace
} // namespace vesmara
