#pragma once

// Export, import and undo of everything the user made (SettingsFile.h),
// for the app and the command line alike.
//
// - An import is planned first: the file is read and checked (its format,
//   the rules of what may be stored, and the preset library's name rules),
//   and what it would change is worked out against the store as it is
//   (plan). A file that breaks anything changes nothing and says what and
//   where.
// - Merging: for the same site (SiteList.h's sameSite), the same container
//   (ContainerList.h's sameContainer) or the same preset name
//   (presetNameKey), the file's entry wins, in the stored entry's place (a
//   preset keeps its stored id, a container its colour when the file gives
//   none); the file's other entries are added at the end, and the merged
//   container list must keep the list's rules (its limit above all). Hidden presets, edits of built-in presets and
//   accepted updates are joined, the file's winning. The global values the
//   file gives win. Nothing else is removed.
// - Replacing: every part becomes the file's; a part the file leaves out is
//   removed (the hidden presets become those a first start hides).
// - Applying takes a backup first (Backups.h; without one nothing is
//   imported), then changes everything in one transaction that raises
//   "ShouldExtensionUpdate" and publishes the preset list once; stored
//   values it replaces that do not read are kept beside the store. The rows
//   as they were come back, so that undo puts them back exactly.
// - A backup is put back as it was taken: its entries are not judged by
//   the rules again (the store may have held what they now refuse).

#include "Backups.h"
#include "SettingsFile.h"

#include "Platform/KeyValueStore.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesmara {

class PresetStore;

enum class ImportMode { merge, replace };

// One thing an import changes.
struct SettingsChange {
    enum class Kind { added, changed, removed };
    enum class Part {
        global,          // name: "userAgent", "viewport" or "autoRefresh"
        site,            // name: the domain
        container,       // name: the Firefox container's name
        customPreset,    // name: the preset's name
        builtInEdit,     // name: the edited preset's name
        hiddenPreset,    // added: hidden, removed: shown again
        acceptedUpdate,  // name: the built-in preset's name in the data file
    };
    Kind kind = Kind::changed;
    Part part = Part::global;
    std::string name = {};
    // The user agent (or the global value) before and after; empty where
    // there is none.
    std::string before = {};
    std::string after = {};
    // A site's or preset's viewport before and after (raw values).
    std::string viewportBefore = {};
    std::string viewportAfter = {};
    // A site or container entry that is "the browser's own" (no user agent
    // or viewport) before and after.
    bool ownBefore = false;
    bool ownAfter = false;
};

struct SettingsDiff {
    // The global values, then the sites (in the list's new order, then the
    // removed ones), then the containers (the same way), then the presets.
    std::vector<SettingsChange> changes;

    bool empty() const { return changes.empty(); }
    std::size_t count(SettingsChange::Part part, SettingsChange::Kind kind) const;
};

// What the data `before` becomes as `after`.
SettingsDiff diffUserData(const UserData& before, const UserData& after);

// The rows of the user-data keys and the published preset list, as they
// were (absent: no row).
struct StoredRows {
    std::vector<std::pair<std::string, std::optional<platform::StoredValue>>> rows;
};
StoredRows storedRows(const platform::KeyValueStore& store);

struct ImportPlan {
    ImportMode mode = ImportMode::merge;
    bool fromBackup = false;
    // The file's data, when it can be imported.
    std::optional<UserData> file;
    std::vector<FileProblem> problems;
    std::size_t problemCount = 0;
    // What importing it would change in the store as it was planned against.
    SettingsDiff diff;

    bool ok() const { return file.has_value(); }
    // Every problem kept, one per line, and how many more there are.
    std::string problemText() const;
};

struct ImportResult {
    platform::StoreResult result;
    SettingsDiff diff;
    std::filesystem::path backup;
    // Stored values that did not read, kept beside the store before the
    // import replaced them.
    std::vector<std::filesystem::path> keptCopies;
    // The rows before the import, for undo.
    StoredRows before;
};

class SettingsTransfer {
public:
    // Both must outlive the service; `presets` is the library over `store`.
    SettingsTransfer(platform::KeyValueStore& store, PresetStore& presets);

    struct Export {
        std::string text;
        // Keys whose values do not read, and so are not in the text.
        std::vector<std::string> unreadable;
    };
    Export exportText() const;
    struct ExportResult {
        platform::StoreResult result;
        std::vector<std::string> unreadable;
    };
    // Written atomically, mode 0600 (SettingsFile.h).
    ExportResult exportToFile(const std::filesystem::path& path) const;

    ImportPlan plan(std::string_view text, ImportMode mode);
    // A backup's text: put back as it was (replace, without the rules).
    ImportPlan planRestore(std::string_view text);
    // Backs up with `reason`, then imports as planned against what is
    // stored at that moment.
    ImportResult apply(const ImportPlan& plan, BackupReason reason);
    // Puts the rows back as they were (and raises the update flag, so the
    // extension reads them again).
    platform::StoreResult undo(const StoredRows& before);

private:
    ImportPlan planFrom(std::string_view text, ImportMode mode, bool fromBackup);
    // The rules of the preset library for the file's presets (`data`), in
    // the library the import makes (`after`).
    void checkPresetRules(ImportPlan& plan, const UserData& data, const UserData& after);
    UserData combined(const UserData& before, const UserData& file, ImportMode mode) const;

    platform::KeyValueStore& store_;
    PresetStore& presets_;
};

} // namespace vesmara
