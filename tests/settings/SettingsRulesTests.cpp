// One table of site-setting cases answered by the settings service, by the
// command line (run in this process over the same kind of store) and by the
// app's editor sheet: all three must come to the same outcome and leave the
// same list behind.

#include "Cli.h"
#include "Platform/Bundle.h"
#include "Platform/HttpClient.h"
#include "Settings/SettingsService.h"
#include "Views/Settings/GlobalSettingsModel.h"
#include "Views/Settings/SiteListModel.h"
#include "Views/Settings/SiteSettingEditorModel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesmara {
namespace {

// What a caller made of one attempt to add an entry.
enum class Outcome { stored, emptyField, duplicate, noSite, controlCharacter, storeRefused, other };

std::ostream& operator<<(std::ostream& out, Outcome outcome) {
    constexpr const char* names[] = {"stored", "emptyField", "duplicate", "noSite", "controlCharacter", "storeRefused",
                                     "other"};
    return out << names[static_cast<int>(outcome)];
}

constexpr const char* kRefusal = "disk I/O error";

struct Case {
    std::string name;
    std::string domain;
    std::string userAgent;
    bool storeRefuses = false;
    Outcome expected;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"new domain", "a.example", "Agent/1.0", false, Outcome::stored},
        {"listed exactly as typed", "Example.com", "Agent/1.0", false, Outcome::duplicate},
        {"listed in other letter case", "example.com", "Agent/1.0", false, Outcome::duplicate},
        {"listed as a pasted address", "https://EXAMPLE.com/path", "Agent/1.0", false, Outcome::duplicate},
        {"listed with spaces around", " Example.com ", "Agent/1.0", false, Outcome::duplicate},
        {"a name under the listed one", "www.example.com", "Agent/1.0", false, Outcome::stored},
        {"matches no site", "foo bar!", "Agent/1.0", false, Outcome::noSite},
        {"a whole top-level domain by a full stop in front", "\u3002com", "Agent/1.0", false, Outcome::noSite},
        {"the one-character escape", "a\xC2\x9B" "31m.example", "Agent/1.0", false, Outcome::controlCharacter},
        {"no user agent", "b.example", "", false, Outcome::emptyField},
        {"no domain", "", "Agent/1.0", false, Outcome::emptyField},
        {"store refuses", "c.example", "Agent/1.0", true, Outcome::storeRefused},
    };
    return all;
}

// A fresh store holding one entry, and the store each caller works on (the
// same one, or one that refuses every change).
struct Fixture {
    test::TemporaryDirectory dir;
    std::unique_ptr<platform::KeyValueStore> store = test::openTemporaryStore(dir.path());
    test::RefusingStore refusing{*store, kRefusal};

    explicit Fixture(bool storeRefuses) {
        refusing.refusing = false;
        EXPECT_TRUE(SettingsService(*store).addSite({"Example.com", "UA", std::nullopt}).ok());
        refusing.refusing = storeRefuses;
    }
    platform::KeyValueStore& used() { return refusing; }
    std::string stored() const { return store->string("SiteSettings").value_or(""); }
};

Outcome throughService(const Case& c, Fixture& f) {
    SettingsService settings(f.used());
    const auto result = settings.addSite({c.domain, c.userAgent, std::nullopt});
    switch (result.status()) {
    case SettingsResult::Status::ok: return Outcome::stored;
    case SettingsResult::Status::emptyDomain:
    case SettingsResult::Status::emptyUserAgent: return Outcome::emptyField;
    case SettingsResult::Status::invalidUserAgent: return Outcome::other;
    case SettingsResult::Status::noSiteMatched: return Outcome::noSite;
    case SettingsResult::Status::invalidDomain: return Outcome::controlCharacter;
    case SettingsResult::Status::duplicateDomain: return Outcome::duplicate;
    case SettingsResult::Status::storageError: return result.reason() == kRefusal ? Outcome::storeRefused : Outcome::other;
    case SettingsResult::Status::notFound: return Outcome::other;
    }
    return Outcome::other;
}

Outcome throughCommandLine(const Case& c, Fixture& f) {
    const auto bundle = platform::Bundle::forExecutable();
    SettingsService settings(f.used());
    const platform::CurlHttpClient http;
    std::ostringstream out, err;
    cli::Context context({f.used(), bundle, settings, http, updates::Endpoints::configured()}, out, err);
    const int status = cli::run({"sites", "add", c.domain, "--user-agent", c.userAgent}, context);
    const std::string message = err.str();
    if (status == 0) return Outcome::stored;
    EXPECT_EQ(message.find("\xC2\x9B"), std::string::npos) << "the message prints no escape raw: " << message;
    if (status == 2 && message.find(bundle.localizedString("SiteSettings.Matches.None")) != std::string::npos)
        return Outcome::noSite;
    if (status == 2 && message.find("a domain is one line of text; this one holds an escape character") != std::string::npos)
        return Outcome::controlCharacter;
    if (status == 2) return Outcome::emptyField;
    if (message.find(bundle.localizedString("Error.DuplicateDomain.Title")) != std::string::npos) return Outcome::duplicate;
    if (message == "vesmara-cli: cannot save settings: " + std::string(kRefusal) + "\n") return Outcome::storeRefused;
    ADD_FAILURE() << "exit " << status << ": " << message;
    return Outcome::other;
}

Outcome throughEditor(const Case& c, Fixture& f) {
    SettingsService settings(f.used());
    SiteListModel screen(settings);
    SiteSettingEditorModel editor;
    // As the Settings screen opens its new-entry sheet.
    screen.setShowingNewSiteSettingView(true);
    editor.setMode(EditorMode::new_);
    editor.setFields(screen.newSiteSetting());
    bool dismissed = false;
    QObject::connect(&editor, &SiteSettingEditorModel::dismissRequested, [&] { dismissed = true; });
    screen.newSiteSetting()->setDomain(c.domain);
    screen.newSiteSetting()->setUserAgent(c.userAgent);

    if (!editor.canConfirm()) return Outcome::emptyField;
    editor.save();
    if (dismissed) {
        screen.setShowingNewSiteSettingView(false);
        return screen.newSiteSetting()->domain().empty() ? Outcome::stored : Outcome::other;
    }
    EXPECT_TRUE(screen.isShowingNewSiteSettingView()) << "a refused entry keeps its sheet open";
    EXPECT_EQ(screen.newSiteSetting()->domain(), c.domain) << "with everything as typed";
    if (editor.showDuplicateError()) return Outcome::duplicate;
    if (editor.showNoSiteError()) return Outcome::noSite;
    if (editor.saveError() == kRefusal) return Outcome::storeRefused;
    if (editor.saveError().contains(QStringLiteral("holds an escape character"))) return Outcome::controlCharacter;
    return Outcome::other;
}

TEST(SettingsRules, TheEditorTheCommandLineAndTheServiceAnswerAlike) {
    for (const auto& c : cases()) {
        Fixture byService(c.storeRefuses), byCommandLine(c.storeRefuses), byEditor(c.storeRefuses);
        EXPECT_EQ(throughService(c, byService), c.expected) << c.name;
        EXPECT_EQ(throughCommandLine(c, byCommandLine), c.expected) << c.name;
        EXPECT_EQ(throughEditor(c, byEditor), c.expected) << c.name;
        EXPECT_EQ(byCommandLine.stored(), byService.stored()) << c.name;
        EXPECT_EQ(byEditor.stored(), byService.stored()) << c.name;
    }
}

TEST(SettingsRules, AGlobalChangeTheStoreRefusesIsShownAndNotKept) {
    Fixture f(true);
    SettingsService settings(f.used());
    GlobalSettingsModel global(settings);
    SiteListModel screen(settings);
    global.setGlobalUserAgent(QStringLiteral("Typed/1.0"));
    EXPECT_EQ(global.saveError(), kRefusal);
    EXPECT_EQ(global.globalUserAgent(), "") << "the screen shows what is stored";
    EXPECT_EQ(screen.saveError(), "");
    screen.deleteSiteSetting(QStringLiteral("Example.com"));
    EXPECT_EQ(screen.saveError(), kRefusal);
    EXPECT_EQ(screen.siteSettings()->rowCount(), 1);
}

} // namespace
} // namespace vesmara
