/*
 * Runs the command-line tool through moving settings between two stores: export, preview, import,
 * and the backups that undo a change. The tests judge it by exit status, exact output text and
 * what a later list command prints. The second machine is a second temporary directory: a test
 * points the configuration variable there, so later commands use another store while the exported
 * file stays reachable in the first. Two tests also talk to the store directly or through the
 * browser host, to see that a reset or a change of version leaves a backup.
 */
#include "CliTestSupport.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace vesmara {
namespace {

using Json = nlohmann::json;

class TransferCli : public test::CliTest {
protected:
    // Built from the fixture's own directory, so it keeps naming the first store after a test has
    // pointed the environment elsewhere.
    std::filesystem::path storeFolder() const { return config.path() / "group.org.vesmara.Vesmara"; }

    // The store's bytes and the files beside it.
    std::pair<std::string, std::set<std::string>> image() const {
        // Directory order is unspecified; a sorted set makes two images comparable.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(storeFolder()))
            names.insert(entry.path().filename().string());
        // In write-ahead mode SQLite can leave a committed change in the -wal file until a
        // checkpoint, so the main file alone could look unchanged. The names catch a stray backup
        // or temporary file.
        return {test::readFile(storeFolder() / "defaults.sqlite3") + test::readFile(storeFolder() / "defaults.sqlite3-wal"),
                names};
    }

    // A failed ASSERT leaves this helper, not the test that called it. One site has a viewport and
    // the other none, so transfers carry both forms.
    void addSites() {
        ASSERT_EQ(cli({"sites", "add", "shop.example.com", "--user-agent", "Shop/1.0", "--viewport", "mobile"}).exitStatus, 0);
        ASSERT_EQ(cli({"sites", "add", "news.example.org", "--user-agent", "News/1.0"}).exitStatus, 0);
    }
};

TEST_F(TransferCli, ExportThenImportElsewhereWithAPreviewFirst) {
    addSites();
    ASSERT_EQ(cli({"presets", "add", "--name", "My Phone", "--user-agent", "Phone/1.0"}).exitStatus, 0);
    const auto toOutput = cli({"export"});
    ASSERT_EQ(toOutput.exitStatus, 0) << toOutput.standardError;
    EXPECT_EQ(Json::parse(toOutput.standardOutput)["format"], "vesmara-settings");
    const auto path = config.path() / "moved.json";
    ASSERT_EQ(cli({"export", path.string()}).exitStatus, 0);
    // The mask drops the file type bits from the mode; what remains must be read and write for the
    // owner alone.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Another machine, with a site of its own.
    test::TemporaryDirectory other;
    // Overwrites the first entry in place, which must be the configuration directory's. From here
    // on cli() works on the other store, while path still points into the first.
    environment[0] = "XDG_CONFIG_HOME=" + other.path().string();
    // Written as an address with capitals, so the import has to match it to shop.example.com. The
    // preview must report one changed site, not a second one added.
    ASSERT_EQ(cli({"sites", "add", "https://Shop.Example.com/", "--user-agent", "Old/1.0"}).exitStatus, 0);
    const auto preview = cli({"import", path.string(), "--dry-run", "--json"});
    ASSERT_EQ(preview.exitStatus, 0) << preview.standardError;
    const auto changes = Json::parse(preview.standardOutput);
    EXPECT_EQ(changes["mode"], "merge");
    // Parsed values are compared, so key order and spacing do not matter, but the order of the
    // changes does. An empty viewport here is what the text form prints as Default.
    EXPECT_EQ(changes["changes"],
              Json::parse(R"([{"change":"changed","part":"site","name":"shop.example.com","before":"Old/1.0","after":"Shop/1.0",
                               "viewportBefore":"","viewportAfter":"Mobile"},
                              {"change":"added","part":"site","name":"news.example.org","after":"News/1.0","viewportAfter":""},
                              {"change":"added","part":"preset","name":"My Phone","after":"Phone/1.0","viewportAfter":""}])"));
    EXPECT_EQ(cli({"sites", "list"}).standardOutput, "https://Shop.Example.com/\tDefault\tOld/1.0\n") << "a preview changes nothing";
    EXPECT_EQ(cli({"import", path.string(), "--dry-run"}).standardOutput,
              "~ site shop.example.com (Mobile): Shop/1.0\n+ site news.example.org (Default): News/1.0\n"
              "+ preset \"My Phone\" (Default): Phone/1.0\n");

    const auto imported = cli({"import", path.string()});
    ASSERT_EQ(imported.exitStatus, 0) << imported.standardError;
    // The matched site keeps its place in the list but takes the spelling from the file.
    EXPECT_EQ(cli({"sites", "list"}).standardOutput,
              "shop.example.com\tMobile\tShop/1.0\nnews.example.org\tDefault\tNews/1.0\n");
    EXPECT_NE(imported.standardError.find("vesmara-cli backups restore settings-backup-"), std::string::npos)
        << imported.standardError;

    // The automatic backup undoes it.
    const auto backups = Json::parse(cli({"backups", "list", "--json"}).standardOutput);
    // Two previews and one import have run on this store, so a single backup also shows that
    // previews make none.
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0]["reason"], "import");
    const auto restored = cli({"backups", "restore", backups[0]["name"]});
    ASSERT_EQ(restored.exitStatus, 0) << restored.standardError;
    EXPECT_EQ(cli({"sites", "list"}).standardOutput, "https://Shop.Example.com/\tDefault\tOld/1.0\n");
    EXPECT_EQ(cli({"presets", "list", "--json"}).standardOutput.find("My Phone"), std::string::npos);
}

TEST_F(TransferCli, ExceptionsAndContainersGoAcrossAndThePreviewNamesThem) {
    ASSERT_EQ(cli({"sites", "add", "bank.example", "--own"}).exitStatus, 0);
    ASSERT_EQ(cli({"containers", "set", "Work", "--user-agent", "Work/1", "--viewport", "desktop"}).exitStatus, 0);
    ASSERT_EQ(cli({"containers", "set", "Banking", "--own"}).exitStatus, 0);
    const auto path = config.path() / "moved.json";
    ASSERT_EQ(cli({"export", path.string()}).exitStatus, 0);

    test::TemporaryDirectory other;
    environment[0] = "XDG_CONFIG_HOME=" + other.path().string();
    // Work is in both places and becomes a change. Travel is missing from the file, so a merge
    // keeps it and a replacement would remove it.
    ASSERT_EQ(cli({"containers", "set", "Work", "--user-agent", "Work/0"}).exitStatus, 0);
    ASSERT_EQ(cli({"containers", "set", "Travel", "--user-agent", "Travel/1"}).exitStatus, 0);
    EXPECT_EQ(cli({"import", path.string(), "--dry-run"}).standardOutput,
              "+ site bank.example: the browser's own\n~ container \"Work\" (Desktop): Work/1\n"
              "+ container \"Banking\": the browser's own\n");
    const auto imported = cli({"import", path.string()});
    ASSERT_EQ(imported.exitStatus, 0) << imported.standardError;
    EXPECT_EQ(cli({"sites", "list"}).standardOutput, "bank.example\tOwn\t\n");
    // Containers already in the store come first, and the imported newcomer follows them.
    EXPECT_EQ(cli({"containers", "list"}).standardOutput,
              "Work\tDesktop\tWork/1\t\nTravel\tDefault\tTravel/1\t\nBanking\tOwn\t\t\n");
    const auto replaced = cli({"import", path.string(), "--replace", "--dry-run"});
    EXPECT_NE(replaced.standardOutput.find("- container \"Travel\" (Default): Travel/1"), std::string::npos)
        << replaced.standardOutput;
}

// vesmara-cli export | vesmara-cli import - (as over ssh from another machine).
TEST_F(TransferCli, AFileComesThroughStandardOutputAndInput) {
    addSites();
    const auto exported = cli({"export"});
    ASSERT_EQ(exported.exitStatus, 0);
    test::TemporaryDirectory other;
    // A separate list leaves the fixture's environment on the first store, so the two site lists
    // can be compared at the end.
    const std::vector<std::string> elsewhere{"XDG_CONFIG_HOME=" + other.path().string(), "VESMARA_OS_VERSION=18.5"};
    const auto cliPath = test::builtExecutable("vesmara-cli").string();
    const auto imported = test::runProcess({cliPath, "import", "-", "--replace"}, exported.standardOutput, elsewhere);
    ASSERT_EQ(imported.exitStatus, 0) << imported.standardError;
    EXPECT_EQ(test::runProcess({cliPath, "sites", "list"}, "", elsewhere).standardOutput, cli({"sites", "list"}).standardOutput);
    // The text stops right after the colon, as when a pipe is cut short. The message names
    // standard input where a file's path would otherwise be.
    const auto refused = test::runProcess({cliPath, "import", "-"}, "{\"format\":", elsewhere);
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.standardError.find("standard input cannot be imported"), std::string::npos) << refused.standardError;
}

TEST_F(TransferCli, ABadFileExitsOneSaysWhereAndLeavesTheStoreAsItWas) {
    addSites();
    const struct {
        std::string text;
        std::string said;
    } cases[] = {
        {"not json at all", "the file is not JSON text: it stops making sense at line 1, column 2"},
        {R"({"format":"vesmara-settings","version":7})", "the file is of version 7, written by a newer Vesmara"},
        {R"({"format":"vesmara-settings","version":1,"sites":[{"domain":"a.example","userAgent":"A\nB"}]})",
         "sites, entry 1 (\"a.example\"), field \"userAgent\": a user agent is one line of text"},
    };
    // Taken once, so a change made by an earlier case would also show in the later ones.
    const auto before = image();
    for (const auto& c : cases) {
        const auto path = config.path() / "bad.json";
        test::writeFile(path, c.text);
        // The first list names its type because the element type is deduced from it; the bare
        // braces after it then convert.
        for (const std::vector<std::string>& args : {std::vector<std::string>{"import", path.string()},
                                                     {"import", path.string(), "--replace"},
                                                     {"import", path.string(), "--dry-run", "--json"}}) {
            const auto result = cli(args);
            EXPECT_EQ(result.exitStatus, 1) << c.text;
            EXPECT_EQ(result.standardOutput, "");
            EXPECT_NE(result.standardError.find("cannot be imported; nothing was changed"), std::string::npos);
            EXPECT_NE(result.standardError.find(c.said), std::string::npos) << result.standardError;
        }
        EXPECT_EQ(image(), before) << c.text;
    }
    EXPECT_EQ(cli({"import", (config.path() / "missing.json").string()}).exitStatus, 1);
    // A missing argument is a usage error, status 2, unlike a file that cannot be read, status 1.
    EXPECT_EQ(cli({"import"}).exitStatus, 2);
}

TEST_F(TransferCli, AResetFromThePopupIsBackedUpAndTheCommandLineBringsTheSiteListBack) {
    addSites();
    ASSERT_EQ(cli({"global", "set", "--user-agent", "Global/1.0"}).exitStatus, 0);
    const auto listed = cli({"sites", "list"}).standardOutput;
    host(R"({"function":"forceExtensionReset"})");
    EXPECT_EQ(cli({"sites", "list"}).standardOutput, "");

    const auto backups = cli({"backups", "list"});
    ASSERT_EQ(lines(backups.standardOutput).size(), 1u) << backups.standardOutput;
    EXPECT_NE(backups.standardOutput.find("-reset.json\t"), std::string::npos);
    EXPECT_NE(backups.standardOutput.find("\treset\n"), std::string::npos);
    const auto restored = cli({"backups", "restore", "--latest"});
    ASSERT_EQ(restored.exitStatus, 0) << restored.standardError;
    EXPECT_EQ(cli({"sites", "list"}).standardOutput, listed);
    // Searching backwards from position 0 can match just at the start, so this tests a prefix.
    EXPECT_EQ(cli({"global", "show"}).standardOutput.rfind("User agent: Global/1.0\n", 0), 0u);
    // The extension is told to read them again.
    EXPECT_NE(host(R"({"function":"shouldExtensionUpdate"})").find("true"), std::string::npos);
    EXPECT_EQ(cli({"backups", "restore", "settings-backup-nothing.json"}).exitStatus, 1);
}

TEST_F(TransferCli, TheFirstChangeOfANewVersionIsBackedUp) {
    addSites();
    EXPECT_EQ(cli({"backups", "list"}).standardOutput, "") << "the first version on a new store has nothing to keep";
    {
        auto store = test::openTemporaryStore(storeFolder());
        // Recording an older version as the last writer makes the next change look like the first
        // one made by a newer version. The block ends before the next command, so the store is
        // released by then.
        ASSERT_TRUE(store->setString("0.0.1", "LastWriterVersion").ok());
    }
    EXPECT_EQ(cli({"sites", "list"}).exitStatus, 0);
    EXPECT_EQ(cli({"backups", "list"}).standardOutput, "") << "reading is no change";
    ASSERT_EQ(cli({"sites", "remove", "news.example.org"}).exitStatus, 0);
    const auto backups = Json::parse(cli({"backups", "list", "--json"}).standardOutput);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0]["reason"], "version");
    // The backup still holds the removed site, so it was taken before the removal was written.
    EXPECT_NE(test::readFile(backups[0]["path"].get<std::string>()).find("news.example.org"), std::string::npos);
    // The previous change recorded the current version, so this one adds no second backup.
    ASSERT_EQ(cli({"sites", "remove", "shop.example.com"}).exitStatus, 0);
    EXPECT_EQ(Json::parse(cli({"backups", "list", "--json"}).standardOutput).size(), 1u);
}

} // namespace
} // namespace vesmara
