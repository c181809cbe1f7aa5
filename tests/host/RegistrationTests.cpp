// vesmara-extension --register / --unregister, run as a user would, with
// HOME and XDG_CONFIG_HOME pointing into a temporary folder.

#include "HostRegistration.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

namespace vesmara {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The build's extension id (that of its signing key).
const std::string ourId(chromiumExtensionId);
// The slash at the end is part of the origin: the same id without it is among the refused callers
// further down. ourId is defined above in the same file, so it is initialised before this line
// reads it.
const std::string ourOrigin = "chrome-extension://" + ourId + "/";

// Changes only the letters a to z, whatever the locale, and leaves digits and punctuation alone.
// It makes the wrong-case id that callerAllowed must refuse.
std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
}

// GoogleTest builds a new fixture for each test, so no test sees another's files. home and config
// are only path names at first: nothing here creates them, so a run of the host starts without
// either folder. root must stay declared before them, because their initialisers call root.path().
class RegistrationTest : public ::testing::Test {
protected:
    test::TemporaryDirectory root;
    fs::path home = root.path() / "home";
    fs::path config = root.path() / "config";

    // Takes args by value because the program's own path is inserted in front. Callers pass only
    // the options, and may pass bytes for standard input.
    test::ProcessResult host(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), test::builtExecutable("vesmara-extension").string());
        return test::runProcess(args, input,
                                {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + config.string()});
    }

    // The three paths are spelled out here instead of being taken from userManifestDirectory, so a
    // mistake there cannot hide itself. The two Chromium-family paths hang off config, Firefox's
    // off home.
    fs::path chromiumManifest() const { return config / "chromium/NativeMessagingHosts/org.vesmara.vesmara.json"; }
    fs::path chromeManifest() const { return config / "google-chrome/NativeMessagingHosts/org.vesmara.vesmara.json"; }
    fs::path firefoxManifest() const { return home / ".mozilla/native-messaging-hosts/org.vesmara.vesmara.json"; }

    static json readJson(const fs::path& file) {
        // With exceptions turned off, malformed text gives a discarded value instead of a throw,
        // so the failure is reported with the file's name.
        auto value = json::parse(test::readFile(file), nullptr, false);
        EXPECT_FALSE(value.is_discarded()) << file;
        return value;
    }

    // Every file below the temporary root, for "nothing else was written".
    std::vector<fs::path> allFiles() const {
        std::vector<fs::path> files;
        // The iteration order is unspecified, so callers compare the count, or a list of at most
        // one file. Folders are not listed, so empty ones left behind do not count.
        for (const auto& entry : fs::recursive_directory_iterator(root.path()))
            if (entry.is_regular_file()) files.push_back(entry.path());
        return files;
    }
};

TEST_F(RegistrationTest, RegisterWritesOneManifestPerBrowserAllowingOnlyOurExtension) {
    const auto result = host({"--register"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;

    // canonical resolves links and relative parts, so the comparison holds even when the build
    // folder is reached through a link.
    const std::string executable = fs::canonical(test::builtExecutable("vesmara-extension")).string();
    for (const auto& file : {chromiumManifest(), chromeManifest()}) {
        ASSERT_TRUE(fs::exists(file)) << file;
        const json manifest = readJson(file);
        EXPECT_EQ(manifest["name"], "org.vesmara.vesmara");
        EXPECT_EQ(manifest["type"], "stdio");
        EXPECT_EQ(manifest["path"], executable) << "the running program, by absolute path";
        // Compares the whole array, so one additional origin would fail as surely as a wrong one.
        EXPECT_EQ(manifest["allowed_origins"], json::array({ourOrigin}));
        EXPECT_FALSE(manifest.contains("allowed_extensions"));
        EXPECT_NE(result.standardOutput.find(file.string()), std::string::npos) << "tells where it wrote";
    }
    const json firefox = readJson(firefoxManifest());
    EXPECT_EQ(firefox["name"], "org.vesmara.vesmara");
    EXPECT_EQ(firefox["path"], executable);
    EXPECT_EQ(firefox["allowed_extensions"], json::array({"vesmara@vesmara.org"}));
    EXPECT_FALSE(firefox.contains("allowed_origins"));
    // One manifest for each of the three browsers; a leftover temporary file would make it four.
    EXPECT_EQ(allFiles().size(), 3u);

    struct stat info {};
    ASSERT_EQ(::stat(chromiumManifest().c_str(), &info), 0);
    // The mask 0777 drops the file type bits that st_mode also carries, leaving just the
    // permissions.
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
    EXPECT_EQ(readJson(file)["allowed_origins"], json::array({ourOrigin}));
    // Comparing the full list proves two things at once: the manifest is in the profile, and
    // neither home nor config received a file.
    EXPECT_EQ(allFiles(), std::vector<fs::path>{file}) << "no per-user manifest besides";

    // Without --browser a profile directory means Chromium; the = form works too.
    result = host({"--unregister", "--user-data-dir=" + profile.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_FALSE(fs::exists(file));
}

// Uses lstat, so a link is reported as itself and not as its target. 07777 keeps the setuid,
// setgid and sticky bits, so an unexpected one breaks the comparison with 0755 or 0644. If lstat
// fails, the zeroed struct gives mode 0.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST_F(RegistrationTest, FoldersAndManifestsGetTheirModesWhateverTheUmask) {
    // The two extremes: 0 strips nothing from a requested mode, while 077 strips all group and
    // other bits, so a file created with 0644 would end up as 0600 unless its mode is set
    // explicitly.
    for (const mode_t mask : {mode_t{0}, mode_t{077}}) {
        SCOPED_TRACE(mask);
        // The folders must be gone before each round; otherwise the second would measure modes
        // left by the first.
        fs::remove_all(home);
        fs::remove_all(config);
        const fs::path profile = root.path() / "profile";
        fs::remove_all(profile);
        // A child process inherits the umask, so setting it here reaches the host. It is put back
        // before the ASSERT lines, since a failing ASSERT returns at once and would leave the mask
        // in force for later tests.
        const mode_t previous = ::umask(mask);
        const auto all = host({"--register"});
        const auto one = host({"--register", "--user-data-dir", profile.string()});
        ::umask(previous);
        ASSERT_EQ(all.exitStatus, 0) << all.standardError;
        ASSERT_EQ(one.exitStatus, 0) << one.standardError;

        for (const auto& folder : {home, home / ".mozilla", firefoxManifest().parent_path(), config,
                                   config / "chromium", chromiumManifest().parent_path(), chromeManifest().parent_path()})
            EXPECT_EQ(modeOf(folder), 0755u) << folder << ": the browser reads it, nobody else writes it";
        for (const auto& folder : {profile, profile / "NativeMessagingHosts"})
            EXPECT_EQ(modeOf(folder), 0700u) << folder << ": a profile is private";
        for (const auto& file : {chromiumManifest(), chromeManifest(), firefoxManifest(),
                                 profile / "NativeMessagingHosts/org.vesmara.vesmara.json"})
            EXPECT_EQ(modeOf(file), 0644u) << file;
    }
}

TEST_F(RegistrationTest, LinksPlantedInTheManifestFolderAreReplacedNeverFollowed) {
    // A profile folder others can write to: links wait where the manifest
    // and any predictable temporary name would go.
    const fs::path hosts = root.path() / "shared/NativeMessagingHosts";
    fs::create_directories(hosts);
    const fs::path victim = root.path() / "victim.txt";
    test::writeFile(victim, "precious\n");
    // 0600 differs from the 0644 of a manifest, so a mode change made through a link would show up
    // on the victim.
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path manifest = hosts / "org.vesmara.vesmara.json";
    fs::create_symlink(victim, manifest);
    // Covers 2000 process ids from the test's own upwards: with pid 5000, the names end in
    // .tmp5000 to .tmp6999. The host starts later and so usually gets an id in that range.
    for (pid_t pid = ::getpid(); pid < ::getpid() + 2000; ++pid)
        fs::create_symlink(victim, manifest.string() + ".tmp" + std::to_string(pid));
    // And a dangling link where Firefox's manifest goes, aimed at a new file.
    const fs::path planted = root.path() / "planted.json";
    fs::create_directories(firefoxManifest().parent_path());
    fs::create_symlink(planted, firefoxManifest());

    auto result = host({"--register", "--user-data-dir", (root.path() / "shared").string()});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    result = host({"--register", "--browser", "firefox"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;

    EXPECT_EQ(test::readFile(victim), "precious\n");
    EXPECT_EQ(modeOf(victim), 0600u);
    // exists follows links, but here it is asked about the target itself: writing through the
    // dangling link would have created it.
    EXPECT_FALSE(fs::exists(planted));
    for (const auto& file : {manifest, firefoxManifest()}) {
        EXPECT_FALSE(fs::is_symlink(file)) << file;
        EXPECT_EQ(modeOf(file), 0644u) << file;
        EXPECT_EQ(readJson(file)["name"], "org.vesmara.vesmara") << file;
    }
    std::vector<fs::path> written;
    // Skips the links still waiting under the temporary names, so that only what the host itself
    // wrote is compared.
    for (const auto& entry : fs::directory_iterator(hosts))
        if (!entry.is_symlink()) written.push_back(entry.path());
    EXPECT_EQ(written, std::vector<fs::path>{manifest}) << "no temporary file left behind";

    // Unregistering removes our file, and never what a link points to.
    fs::remove(manifest);
    fs::create_symlink(victim, manifest);
    result = host({"--unregister", "--user-data-dir", (root.path() / "shared").string()});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    // symlink_status looks at the folder entry itself. A plain exists on the path would answer for
    // the link's target instead.
    EXPECT_FALSE(fs::exists(fs::symlink_status(manifest)));
    EXPECT_EQ(test::readFile(victim), "precious\n");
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
    // Covers unknown and wrongly capitalised browser names, an option without its value, an
    // unknown option, a profile folder combined with firefox or all, and a repeated --browser.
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
    // Checking once after the loop is enough, since all cases share one root and a file written by
    // any of them would still be there.
    EXPECT_TRUE(allFiles().empty());
}

TEST_F(RegistrationTest, WithoutXdgConfigHomeChromiumLooksUnderDotConfig) {
    UserDirectories dirs;
    dirs.home = "/home/ann";
    EXPECT_EQ(userManifestDirectory(Browser::chromium, dirs), fs::path("/home/ann/.config/chromium/NativeMessagingHosts"));
    EXPECT_EQ(userManifestDirectory(Browser::chrome, dirs), fs::path("/home/ann/.config/google-chrome/NativeMessagingHosts"));
    EXPECT_EQ(userManifestDirectory(Browser::firefox, dirs), fs::path("/home/ann/.mozilla/native-messaging-hosts"));
    // A set xdgConfigHome takes the place of home/.config for Chromium, while Firefox's path stays
    // under home.
    dirs.xdgConfigHome = "/cfg";
    EXPECT_EQ(userManifestDirectory(Browser::chromium, dirs), fs::path("/cfg/chromium/NativeMessagingHosts"));
    EXPECT_EQ(userManifestDirectory(Browser::firefox, dirs), fs::path("/home/ann/.mozilla/native-messaging-hosts"));
    // With neither folder known the answer is no path at all, not a relative one.
    EXPECT_EQ(userManifestDirectory(Browser::chromium, UserDirectories{}), std::nullopt);
}

TEST_F(RegistrationTest, HostServesOnlyTheCallersTheBrowserMayName) {
    const std::string input = test::frame(R"({"function":"shouldExtensionUpdate"})");
    const std::string answer = R"({"message":{"shouldExtensionUpdate":false}})";
    const std::string& origin = ourOrigin;
    const std::string manifest = "/home/x/.mozilla/native-messaging-hosts/org.vesmara.vesmara.json";
    const std::string addOn = "vesmara@vesmara.org";

    // Chromium names our extension's origin; Firefox our manifest and add-on
    // id; started by hand, nothing at all.
    const std::vector<std::vector<std::string>> accepted = {
        {origin},
        {manifest, addOn},
        {"/usr/lib/mozilla/native-messaging-hosts/org.vesmara.vesmara.json", addOn},
        {},
    };
    // Most entries are near misses of an accepted call: a changed case, a missing or additional
    // part, a swapped order. The match must be exact in both content and number of arguments.
    const std::vector<std::vector<std::string>> refused = {
        {"chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/"},
        {"chrome-extension://" + ourId + ".evil/"},
        {"CHROME-EXTENSION://" + ourId + "/"},
        {"chrome-extension://" + upper(ourId) + "/"},
        {"chrome-extension://" + ourId},
        {"chrome-extension://" + ourId + "/x"},
        {"moz-extension://" + ourId + "/"},
        {"moz-extension://0a1b2c3d-0000-4000-8000-000000000000/"},
        {addOn},
        {""},
        {manifest},
        {manifest, "other@example.org"},
        {manifest, "VESMARA@vesmara.org"},
        {manifest, addOn, "extra"},
        {"/home/x/.mozilla/native-messaging-hosts/org.vesmara.vesmara.JSON", addOn},
        {"/home/x/.mozilla/native-messaging-hosts/other.json", addOn},
        {"/home/x/.mozilla/native-messaging-hosts/xorg.vesmara.vesmara.json", addOn},
        {"org.vesmara.vesmara.json", addOn},
        {addOn, manifest},
        {origin, origin},
        {origin, "--parent-window=0"},
    };
    for (const auto& args : refused) {
        const std::string named = args.empty() ? "" : args.front() + (args.size() > 1 ? " " + args[1] : "");
        EXPECT_FALSE(callerAllowed(std::vector<std::string_view>(args.begin(), args.end()))) << named;
        // The refused caller sends a valid request too, so empty output shows that it went
        // unanswered, not that there was nothing to answer.
        const auto result = host(args, input);
        EXPECT_EQ(result.exitStatus, 1) << named;
        EXPECT_TRUE(result.standardOutput.empty()) << named;
        // rfind with position 0 tries only the start of the text, so a result of 0 means standard
        // error begins with this message and the first argument.
        EXPECT_EQ(result.standardError.rfind(
                      "vesmara-extension: refusing a caller that is not the Vesmara extension: \"" + args.front(), 0), 0u)
            << result.standardError;
    }
    // Stands before the accepted callers run, because they use the same config folder.
    EXPECT_FALSE(fs::exists(config / "group.org.vesmara.Vesmara")) << "a refused caller never opens the store";

    for (const auto& args : accepted) {
        EXPECT_TRUE(callerAllowed(std::vector<std::string_view>(args.begin(), args.end())));
        const auto result = host(args, input);
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        const auto replies = test::unframe(result.standardOutput);
        // Must be an ASSERT, since the next line reads replies[0].
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0], answer);
    }
}

} // namespace
} // namespace vesmara
