// Set Up's decisions for each browser: what it says and which steps it
// leaves to the user, and how it finds a browser and the package's files.

#include "Views/SetUp/BrowserSetUp.h"
#include "Platform/Bundle.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace vesmara {
namespace {

using Steps = std::vector<std::string_view>;
constexpr auto chromium = CheckInBrowser::chromium;
constexpr auto chrome = CheckInBrowser::chrome;
constexpr auto firefox = CheckInBrowser::firefox;

// Each row feeds one set of facts to browserGuide and compares the state and the steps it returns.
// A check-in outranks the other facts: the Firefox row with {false, false, noted} is connected
// although neither the browser nor the extension was found.
TEST(BrowserSetUp, LeavesEachBrowserOnlyTheStepsItStillNeeds) {
    const auto noted = std::optional<ExtensionCheckIn::Date>(ExtensionCheckIn::Date(std::chrono::seconds(1'700'000'000)));
    // An empty optional stands for a browser that has not reached Vesmara.
    const std::optional<ExtensionCheckIn::Date> never;
    // The steps are string views, so they own no text. The rows can hold them because string
    // literals live as long as the program.
    struct Case {
        CheckInBrowser browser;
        BrowserFacts facts;
        BrowserState state;
        Steps steps;
    };
    const std::vector<Case> cases = {
        // A package install: nothing for Chromium, Chrome to be started (it
        // may ask to enable), Firefox to be opened and Vesmara allowed.
        {chromium, {true, true, never}, BrowserState::waitingForStart, {}},
        {chrome, {true, true, never}, BrowserState::waitingForStart, {"SetUp.Step.Chrome.Start"}},
        {firefox, {true, true, never}, BrowserState::waitingForAllow, {"SetUp.Step.Firefox.Allow"}},
        // Reached: nothing left, however it was installed or found.
        {chromium, {true, true, noted}, BrowserState::connected, {}},
        {firefox, {true, true, noted}, BrowserState::connected, {}},
        {chrome, {true, false, noted}, BrowserState::connected, {}},
        {firefox, {false, false, noted}, BrowserState::connected, {}},
        // No browser: nothing to do there, in place or not.
        {chromium, {false, true, never}, BrowserState::notInstalled, {}},
        {chrome, {false, false, never}, BrowserState::notInstalled, {}},
        {firefox, {false, true, never}, BrowserState::notInstalled, {}},
        // A build tree or a home-folder install: the developer's steps.
        {chromium, {true, false, never}, BrowserState::needsDeveloperSteps,
         {"SetUp.Step.Register", "SetUp.Step.Chromium.LoadUnpacked"}},
        {chrome, {true, false, never}, BrowserState::needsDeveloperSteps,
         {"SetUp.Step.Register", "SetUp.Step.Chrome.LoadUnpacked"}},
        {firefox, {true, false, never}, BrowserState::needsDeveloperSteps,
         {"SetUp.Step.Register", "SetUp.Step.Firefox.TemporaryAddOn"}},
    };
    for (const auto& c : cases) {
        const auto guide = browserGuide(c.browser, c.facts);
        // The expectations below don't stop the loop, so this label tells which row failed. It
        // reads, for example, the browser's name followed by "installed, not in place".
        SCOPED_TRACE(std::string(browserDisplayName(c.browser)) + (c.facts.installed ? " installed" : " missing") +
                     (c.facts.extensionInPlace ? ", in place" : ", not in place") +
                     (c.facts.lastCheckIn ? ", reached" : ""));
        EXPECT_EQ(guide.state, c.state);
        // This compares the keys' text and their order, so Register has to come before the step
        // that loads the extension.
        EXPECT_EQ(guide.steps, c.steps);
    }
}

// No step anywhere turns a browser's signature checks off, and every key
// the guide names has a text.
TEST(BrowserSetUp, EveryStepHasATextAndNoneWeakensTheBrowser) {
    const auto bundle = platform::Bundle::forExecutable();
    for (const auto browser : setUpBrowsers)
        for (const bool installed : {false, true})
            for (const bool inPlace : {false, true}) {
                // With no check-in, the four combinations lead to the three states short of
                // connected: both true waits for the user or a start, installed alone needs the
                // developer's steps, and the two without a browser are notInstalled.
                const auto guide = browserGuide(browser, {installed, inPlace, std::nullopt});
                // A copy, so that the status key can join the steps and pass through the same
                // checks.
                std::vector<std::string_view> keys = guide.steps;
                keys.push_back(guide.statusKey);
                for (const auto key : keys) {
                    const auto text = bundle.localizedString(std::string(key));
                    // A text equal to its own key counts as missing.
                    EXPECT_NE(text, key) << "no text for " << key;
                    EXPECT_EQ(text.find("signature"), std::string::npos) << key;
                    EXPECT_EQ(text.find("xpinstall"), std::string::npos) << key;
                }
            }
}

// Creates the parent folders first, so a test can name a deep path directly. Writing to an
// existing file replaces its text.
void writeFile(const std::filesystem::path& file, const std::string& text, mode_t mode = 0644) {
    std::filesystem::create_directories(file.parent_path());
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // mode is set. The explicit chmod keeps the mode independent of the process's umask.
    std::ofstream(file) << text;
    ::chmod(file.c_str(), mode);
}

TEST(BrowserSetUp, FindsTheProgramsAndThePackagesFiles) {
    test::TemporaryDirectory dir;
    const auto root = dir.path();
    BrowserPlaces places;
    places.searchPath = {root / "bin", root / "other-bin"};
    places.chromium = {{"chromium"}, {root / "usr/lib/chromium/chromium"}, root / "lib-chromium/id.json"};
    places.chrome = {{"google-chrome"}, {root / "opt/google/chrome/chrome"}, root / "google-chrome/id.json"};
    // Firefox gets no usual path here, so only its two names in the search path can find it.
    places.firefox = {{"firefox-esr", "firefox"}, {}, root / "mozilla/addon.xpi"};
    // One probe serves the whole test. Its answers change as files appear below, which shows that
    // it looks at the disk again on each call.
    const FileBrowserProbe probe(places);
    for (const auto browser : setUpBrowsers) {
        EXPECT_FALSE(probe.installed(browser)) << browserDisplayName(browser);
        EXPECT_FALSE(probe.extensionInPlace(browser)) << browserDisplayName(browser);
    }

    writeFile(root / "usr/lib/chromium/chromium", "#!/bin/sh\n", 0755);    // a usual path
    writeFile(root / "other-bin/firefox", "#!/bin/sh\n", 0755);            // the second name, the second folder
    writeFile(root / "bin/google-chrome", "not a program\n", 0644);        // not executable
    // Folders normally carry execute bits, so a check of permissions alone would take this one for
    // a program.
    std::filesystem::create_directories(root / "opt/google/chrome/chrome"); // a folder
    EXPECT_TRUE(probe.installed(chromium));
    EXPECT_TRUE(probe.installed(firefox));
    EXPECT_FALSE(probe.installed(chrome));

    // Chromium and Chrome: the external-extension file and the CRX it names.
    const auto crx = root / "share/vesmara/extension/vesmara-chromium.crx";
    writeFile(places.chromium.extensionFile, R"({"external_crx": ")" + crx.string() + R"(", "external_version": "1"})");
    // Unreadable JSON has to give a plain false, not an exception.
    writeFile(places.chrome.extensionFile, "not json");
    writeFile(places.firefox.extensionFile, "PK");
    // The external-extension file is complete by now, so only the missing CRX can make this false.
    // Writing it is the single change before the next check.
    EXPECT_FALSE(probe.extensionInPlace(chromium)) << "the CRX is not there";
    writeFile(crx, "Cr24");
    EXPECT_TRUE(probe.extensionInPlace(chromium));
    EXPECT_FALSE(probe.extensionInPlace(chrome));
    // Two bytes are enough for Firefox: its add-on file has to be there, but need not be a valid
    // archive.
    EXPECT_TRUE(probe.extensionInPlace(firefox));
}

TEST(BrowserSetUp, ThisSystemsPlacesAreThePackagesAndThePath) {
    // The string splits into five entries: two absolute folders, "relative" and two empty ones
    // from the trailing colons. Only the absolute ones stay, in their order, since the others
    // would depend on the working directory.
    const auto places = BrowserPlaces::ofThisSystem("/usr/local/bin:relative:/usr/bin::");
    EXPECT_EQ(places.searchPath, (std::vector<std::filesystem::path>{"/usr/local/bin", "/usr/bin"}));
    EXPECT_EQ(places.chromium.extensionFile.parent_path(), "/usr/lib/chromium/extensions");
    EXPECT_EQ(places.chrome.extensionFile.parent_path(), "/usr/share/google-chrome/extensions");
    EXPECT_EQ(places.firefox.extensionFile,
              "/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/vesmara@vesmara.org.xpi");
    EXPECT_EQ(places.chromium.extensionFile.extension(), ".json");
    // The stem is the file name without ".json", which leaves the 32 letters of a Chromium
    // extension id.
    EXPECT_EQ(places.chromium.extensionFile.stem().string().size(), 32u) << "named by the extension's id";
    // Both browsers know the extension by the same id, so only the folders differ.
    EXPECT_EQ(places.chromium.extensionFile.filename(), places.chrome.extensionFile.filename());
}

} // namespace
} // namespace vesmara
