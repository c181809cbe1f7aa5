/*
 * Tests how the settings store is backed up before changes that would lose data, and how a backup
 * is brought back. Most tests call takeBackup with a fixed moment and look at the file through
 * listBackups, findBackup or decodeSettingsFile; restoring goes through planRestore, apply and
 * undo. Others write through a VersionBackupStore, which wraps another store and takes a backup
 * ahead of a new version's first change, or reset through the native host's handler. Some of these
 * have one folder open twice: the wrapped store makes the change while s->store shows what came of
 * it.
 */
#include "SafariWebExtensionHandler.h"
#include "TransferTestSupport.h"

#include "Model/StoreKeys.h"
#include "Settings/SiteList.h"
#include "Transfer/Backups.h"

#include <sys/stat.h>

namespace vesmara::test {
namespace {

using namespace std::chrono_literals;

const auto kSomeTime = std::chrono::system_clock::from_time_t(1797000000);  // 2026-12-11 14:40 UTC

// Twelve backups one second apart, even rounds marked import and odd ones reset. With ten kept,
// taken[0] and taken[1] must be gone and taken[2] is the oldest left.
TEST_F(TransferTest, BackupsAreDatedPrivateFilesBesideTheStoreAndTheLastTenAreKept) {
    auto s = makeStore();
    std::vector<std::filesystem::path> taken;
    for (int i = 0; i < 12; ++i) {
        // The data has to differ in each round: over unchanged data takeBackup hands back the
        // earlier backup, and fewer than twelve files would come of it.
        ASSERT_TRUE(s->settings.setGlobalUserAgent("Agent/" + std::to_string(i)).ok());
        const auto backup = takeBackup(*s->store, i % 2 ? BackupReason::reset : BackupReason::import, kSomeTime + i * 1s);
        ASSERT_TRUE(backup.result.ok()) << backup.result.reason();
        EXPECT_EQ(backup.path.parent_path(), s->folder.path());
        // The file holds the user's settings, so its owner alone may read and write it. The mask
        // drops the file type bits and leaves the permissions.
        struct stat info {};
        ASSERT_EQ(::stat(backup.path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        taken.push_back(backup.path);
    }
    EXPECT_EQ(taken[0].filename(), "settings-backup-20261211T144000.000Z-import.json");
    EXPECT_EQ(taken[1].filename(), "settings-backup-20261211T144001.000Z-reset.json");
    const auto backups = listBackups(*s->store);
    ASSERT_EQ(backups.size(), kKeptBackups);
    // Newest first turns the numbering round: index 0 is taken[11], from an odd round and so a
    // reset, and index 9 is taken[2], an import.
    for (std::size_t i = 0; i < backups.size(); ++i) {
        EXPECT_EQ(backups[i].path, taken[11 - i]) << "newest first";
        EXPECT_EQ(backups[i].takenAt, kSomeTime + std::chrono::seconds(11 - i));
        EXPECT_EQ(backups[i].reason, i % 2 ? BackupReason::import : BackupReason::reset);
    }
    EXPECT_FALSE(std::filesystem::exists(taken[0]));
    EXPECT_FALSE(std::filesystem::exists(taken[1]));
    // Each holds the data as it was when taken.
    const auto oldest = decodeSettingsFile(readFile(backups.back().path));
    ASSERT_TRUE(oldest.data);
    EXPECT_EQ(oldest.data->userAgent, "Agent/2");
    EXPECT_EQ(findBackup(*s->store, backups[3].name())->path, backups[3].path);
    EXPECT_FALSE(findBackup(*s->store, "settings-backup-20000101T000000.000Z-import.json"));
}

TEST_F(TransferTest, TheSameDataIsNotBackedUpTwiceAndTwoInOneMomentGetNamesOfTheirOwn) {
    auto s = makeStore();
    ASSERT_TRUE(s->settings.addSite({"a.example", "A", std::nullopt}).ok());
    const auto first = takeBackup(*s->store, BackupReason::reset, kSomeTime);
    // Reset pressed again over what the first reset left (here: the same).
    const auto again = takeBackup(*s->store, BackupReason::reset, kSomeTime + 5s);
    // Five seconds later but over the same data, so the first file is handed back under its first
    // time and no second one is written.
    EXPECT_EQ(again.path, first.path);
    ASSERT_TRUE(s->settings.addSite({"b.example", "B", std::nullopt}).ok());
    // The same moment and reason with other data would give the first file's name again. The time
    // in the name moves on by a millisecond, from .000Z to .001Z, so the first backup is not
    // overwritten.
    const auto other = takeBackup(*s->store, BackupReason::reset, kSomeTime);
    EXPECT_NE(other.path, first.path);
    EXPECT_EQ(other.path.filename(), "settings-backup-20261211T144000.001Z-reset.json");
    EXPECT_EQ(listBackups(*s->store).size(), 2u);
}

TEST_F(TransferTest, ABackupComesBackAsItWasTakenEvenWhereTheRulesNowRefuseIt) {
    auto s = makeStore();
    // An older writer's list: the same site twice, and an entry for no site.
    const std::vector<SiteSetting> old{
        {"example.com", "A", std::nullopt}, {"https://EXAMPLE.com/", "B", std::nullopt}, {"*.com", "C", std::nullopt}};
    // Written straight under the key, past addSite, since a list like this one would not get
    // through the present rules.
    ASSERT_TRUE(s->store->setString(encodeSiteList(old), keys::siteSettings).ok());
    const auto rows = rowsOf(*s->store);
    const auto backup = takeBackup(*s->store, BackupReason::reset, kSomeTime);
    ASSERT_TRUE(backup.result.ok());
    // Makes the stored list differ from the backup, so that the restore has something to bring
    // back.
    ASSERT_TRUE(s->settings.removeSite("example.com").ok());

    const auto text = readFile(backup.path);
    // One text, two ways in: plan holds it to the rules for imported files, while planRestore
    // takes it as data this store once held. With the strict way alone, an old backup could not be
    // restored.
    EXPECT_FALSE(s->transfer.plan(text, ImportMode::replace).ok()) << "as a file from elsewhere it is refused";
    const auto plan = s->transfer.planRestore(text);
    ASSERT_TRUE(plan.ok()) << plan.problemText();
    const auto restored = s->transfer.apply(plan, BackupReason::restore);
    ASSERT_TRUE(restored.result.ok()) << restored.result.reason();
    EXPECT_EQ(rowsOf(*s->store).at("SiteSettings"), rows.at("SiteSettings"));
    // apply takes a backup of its own before it writes, and the reason passed to it ends up in
    // that file's name.
    EXPECT_EQ(restored.backup.filename().string().find("-restore.json") != std::string::npos, true);
}

TEST_F(TransferTest, ABackupBringsBackExceptionsAndContainersAndUndoTakesThemAwayAgain) {
    auto s = makeStore();
    // The fourth member marks an exception: the site keeps the browser's own user agent, so the
    // text beside it is empty.
    ASSERT_TRUE(s->settings.addSite({"bank.example", "", std::nullopt, true}).ok());
    ASSERT_TRUE(s->settings.addSite({"shop.example", "Shop/1", Viewport::mobile}).ok());
    ASSERT_TRUE(s->containers.set({"Work", "Work/1", Viewport::tablet, false, "blue"}).ok());
    ASSERT_TRUE(s->containers.set({"Banking", "", std::nullopt, true, "green"}).ok());
    const auto taken = rowsOf(*s->store);
    const auto backup = takeBackup(*s->store, BackupReason::reset, kSomeTime);
    ASSERT_TRUE(backup.result.ok()) << backup.result.reason();
    // Changed after: the exception made an entry of a user agent, a
    // container removed and one added.
    ASSERT_TRUE(s->settings.removeSite("bank.example").ok());
    ASSERT_TRUE(s->settings.addSite({"bank.example", "Bank/1", std::nullopt}).ok());
    ASSERT_TRUE(s->containers.remove("Work").ok());
    ASSERT_TRUE(s->containers.set({"Travel", "Travel/1", std::nullopt, false, {}}).ok());
    const auto changed = rowsOf(*s->store);

    const auto plan = s->transfer.planRestore(readFile(backup.path));
    ASSERT_TRUE(plan.ok()) << plan.problemText();
    // The plan runs from the present state to the backup: bank.example turns from Bank/1 back into
    // an exception (changed), Work returns (added) and Travel goes (removed). shop.example and
    // Banking are the same on both sides and are not counted.
    EXPECT_EQ(plan.diff.count(SettingsChange::Part::site, SettingsChange::Kind::changed), 1u);
    EXPECT_EQ(plan.diff.count(SettingsChange::Part::container, SettingsChange::Kind::added), 1u);
    EXPECT_EQ(plan.diff.count(SettingsChange::Part::container, SettingsChange::Kind::removed), 1u);
    const auto restored = s->transfer.apply(plan, BackupReason::restore);
    ASSERT_TRUE(restored.result.ok()) << restored.result.reason();
    EXPECT_EQ(rowsOf(*s->store).at("SiteSettings"), taken.at("SiteSettings"));
    EXPECT_EQ(rowsOf(*s->store).at("ContainerSettings"), taken.at("ContainerSettings"));
    // restored.before is the state apply found, not the one in the backup, so undo must land on
    // the rows with Bank/1 and Travel.
    ASSERT_TRUE(s->transfer.undo(restored.before).ok());
    EXPECT_EQ(rowsOf(*s->store), changed);
}

TEST_F(TransferTest, ABackupSaysWhatItCouldNotRead) {
    auto s = makeStore();
    ASSERT_TRUE(s->settings.setGlobalUserAgent("Kept/1.0").ok());
    ASSERT_TRUE(s->store->setString("no list", keys::siteSettings).ok());
    const auto backup = takeBackup(*s->store, BackupReason::reset, kSomeTime);
    ASSERT_TRUE(backup.result.ok());
    // An unreadable value does not fail the backup. Its key is reported, the rest is still saved,
    // and the decoded data has no site list at all rather than an empty one.
    EXPECT_EQ(backup.unreadable, std::vector<std::string>{"SiteSettings"});
    const auto decoded = decodeSettingsFile(readFile(backup.path), {.storedRules = false});
    ASSERT_TRUE(decoded.data);
    EXPECT_EQ(decoded.data->userAgent, "Kept/1.0");
    EXPECT_FALSE(decoded.data->sites);
}

// The store of a folder of its own, as a program opens it.
std::unique_ptr<platform::KeyValueStore> reopen(const std::filesystem::path& folder) {
    // The caller owns what is returned. The folder may be open elsewhere at the same time, as it
    // is through s->store below.
    return openTemporaryStore(folder);
}

TEST_F(TransferTest, ANewVersionBacksUpBeforeItsFirstChangeOnly) {
    auto s = makeStore();
    ASSERT_TRUE(s->settings.addSite({"a.example", "A", std::nullopt}).ok());
    // A recorded version other than the one opened below is what makes the next write count as a
    // first change.
    ASSERT_TRUE(s->store->setString("0.0.9", keys::lastWriterVersion).ok());
    {
        VersionBackupStore store(reopen(s->folder.path()), "0.1.0");
        EXPECT_EQ(store.string(keys::siteSettings), s->store->string(keys::siteSettings));
        EXPECT_TRUE(listBackups(store).empty()) << "reading backs up nothing";
        // The first write, here just a flag, brings on the backup and records 0.1.0 as the last
        // writer. That record keeps the writes after it, alone or in a transaction, from making
        // another.
        ASSERT_TRUE(store.setBool(true, keys::shouldExtensionUpdate).ok());
        const auto backups = listBackups(store);
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_EQ(backups[0].reason, BackupReason::newVersion);
        EXPECT_EQ(decodeSettingsFile(readFile(backups[0].path)).data->sites->size(), 1u);
        EXPECT_EQ(store.string(keys::lastWriterVersion), "0.1.0");
        ASSERT_TRUE(store.transaction([](platform::KeyValueStore& inner) {
                             return inner.setString("B", keys::userAgent);
                         }).ok());
        ASSERT_TRUE(store.setString("C", keys::userAgent).ok());
        EXPECT_EQ(listBackups(store).size(), 1u);
    }
    {
        // The same version again: nothing more.
        VersionBackupStore store(reopen(s->folder.path()), "0.1.0");
        ASSERT_TRUE(store.setString("D", keys::userAgent).ok());
        EXPECT_EQ(listBackups(store).size(), 1u);
    }
    {
        // Back to an older version: that one backs up too, the first change
        // inside a transaction.
        VersionBackupStore store(reopen(s->folder.path()), "0.0.9");
        // The versions need only differ, not rise: 0.0.9 after 0.1.0 is backed up as well.
        ASSERT_TRUE(store.transaction([](platform::KeyValueStore& inner) {
                             return inner.setString("E", keys::userAgent);
                         }).ok());
        EXPECT_EQ(listBackups(store).size(), 2u);
        EXPECT_EQ(store.string(keys::lastWriterVersion), "0.0.9");
    }
}

TEST_F(TransferTest, AFirstVersionOnAnEmptyStoreBacksUpNothingAndNoBackupNoChange) {
    {
        TemporaryDirectory folder;
        VersionBackupStore store(reopen(folder.path()), "0.1.0");
        ASSERT_TRUE(store.setString("A", keys::userAgent).ok());
        EXPECT_TRUE(listBackups(store).empty());
        EXPECT_EQ(store.string(keys::lastWriterVersion), "0.1.0");
    }
    {
        // A store with data but nowhere to keep a backup: the change fails,
        // and the next one tries again.
        TemporaryDirectory folder;
        auto inner = reopen(folder.path());
        ASSERT_TRUE(inner->setString("A", keys::userAgent).ok());
        auto folderless = std::make_unique<CountingStore>(std::move(inner));
        // The reference must be taken before the move below empties the pointer. It stays valid as
        // long as store owns the object.
        auto& counting = *folderless;
        counting.withoutFolder = true;
        VersionBackupStore store(std::move(folderless), "0.1.0");
        // A failed backup must not count as done, or the second attempt would go through with
        // nothing saved.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto changed = store.setString("B", keys::userAgent);
            EXPECT_FALSE(changed.ok());
            EXPECT_NE(changed.reason().find("before the first change of version 0.1.0"), std::string::npos)
                << changed.reason();
        }
        EXPECT_EQ(store.string(keys::userAgent), "A");
        // This covers the version row too: recording it here would keep later attempts from trying
        // the backup.
        EXPECT_TRUE(counting.writes.empty());
    }
}

} // namespace
} // namespace vesmara::test

namespace vesmara::test {
namespace {

// The popup's reset through the native host: backed up first, and without
// a backup nothing is removed.
TEST_F(TransferTest, APopupResetIsBackedUpFirstAndWithoutABackupRemovesNothing) {
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "with a folder" : "without a folder");
        auto s = makeStore();
        ASSERT_TRUE(s->settings.addSite({"a.example", "A", std::nullopt}).ok());
        // A second opening of the folder for the handler, with the switch set before the handler
        // takes it over. Results are read through s->store.
        auto counting = std::make_unique<CountingStore>(reopen(s->folder.path()));
        counting->withoutFolder = !folder;
        std::string log;
        // log is declared ahead of the handler, whose callback refers to it, and so outlives it.
        SafariWebExtensionHandler handler(std::move(counting), [&](std::string_view line) { log += line; });
        (void)handler.answer(nlohmann::json{{"function", "forceExtensionReset"}});
        const auto backups = listBackups(*s->store);
        if (folder) {
            ASSERT_EQ(backups.size(), 1u);
            EXPECT_EQ(backups[0].reason, BackupReason::reset);
            EXPECT_EQ(decodeSettingsFile(readFile(backups[0].path)).data->sites->at(0).domain, "a.example");
            EXPECT_FALSE(s->store->string(keys::siteSettings));
        } else {
            EXPECT_TRUE(backups.empty());
            EXPECT_TRUE(s->store->string(keys::siteSettings));
            EXPECT_NE(log.find("not reset, since no backup could be made"), std::string::npos) << log;
        }
    }
}

} // namespace
} // namespace vesmara::test
