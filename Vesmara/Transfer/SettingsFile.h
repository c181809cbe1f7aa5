#pragma once

// The settings file: everything the user made in Vesmara as one JSON text,
// for moving to another machine, keeping two alike, and the automatic
// backups. Users read its description in the README; the JSON Schema is
// Resources/vesmara-settings.schema.json. Version 1:
//
//   {
//     "format": "vesmara-settings", "version": 1,
//     "exportedAt": "2026-12-16T09:30:00Z", "exportedBy": "Vesmara 0.1.0",
//     "global": {"userAgent": "...", "viewport": "Desktop", "autoRefresh": true},
//     "sites": [{"domain": "example.com", "userAgent": "...", "viewport": "Mobile"},
//               {"domain": "bank.example", "userAgent": "", "own": true}],
//     "containers": [{"name": "Work", "userAgent": "...", "viewport": "Desktop", "color": "blue"},
//                    {"name": "Banking", "userAgent": "", "own": true}],
//     "presets": {
//       "custom": [{"id": "...", "name": "...", "imageName": "...", "userAgent": "...",
//                   "viewport": "...", "source": "...", "sources": ["..."]}],
//       "hidden": ["Safari (macOS)"],
//       "builtInEdits": {"<id of a built-in preset>": {"name": "...", ...}},
//       "acceptedUpdates": {"<built-in preset's name in the data file>": "<user agent>"}
//     }
//   }
//
// Only "format" and "version" must be there. A part that is left out is a
// part not stored (an import that merges leaves it as it is). What is
// derived is never in the file: the list published for the extension, the
// update flag, check-in and check times. A newer version than this program
// reads is refused, never guessed at; so are members it does not know.
//
// Plain C++: the native host links this (for the backup before a reset).

#include "Model/PresetLibraryData.h"
#include "Model/SiteSetting.h"
#include "Platform/KeyValueStore.h"
#include "Settings/ContainerList.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmara {

inline constexpr std::string_view kSettingsFileFormat = "vesmara-settings";
inline constexpr int kSettingsFileVersion = 1;
// No settings file is larger: 50,000 site entries with long user agents
// fit several times over. A larger file is refused before it is read.
inline constexpr std::size_t kSettingsFileMaxBytes = 32u << 20;

// "Vesmara <version>" of this build.
std::string programName();
// This build's version ("0.1.0").
std::string programVersion();

// Everything the user made, each part absent when its key is.
struct UserData {
    std::optional<std::string> userAgent;  // "UserAgent"
    std::optional<std::string> viewport;   // "GlobalViewport": a viewport's raw value, "" for none
    std::optional<bool> autoRefresh;       // "AutoRefreshEnabled"
    std::optional<std::vector<SiteSetting>> sites;  // "SiteSettings"
    std::optional<std::vector<ContainerSetting>> containers;  // "ContainerSettings"
    PresetLibraryData presets;
};

// The store keys user data lives in (the parts of UserData).
const std::vector<std::string_view>& userDataKeys();

struct StoredUserData {
    UserData data;
    // Keys that hold a value that does not read (text that is not what the
    // key holds, or a value of another type): left out of `data`.
    std::vector<std::string> unreadable;
};
// The user data as stored now (read at one moment).
StoredUserData readUserData(const platform::KeyValueStore& store);
// Whether any user-data key is there at all.
bool holdsUserData(const platform::KeyValueStore& store);

// The file's text (pretty-printed, UTF-8) for this data.
std::string encodeSettingsFile(const UserData& data,
                               std::chrono::system_clock::time_point exportedAt = std::chrono::system_clock::now());

// What is wrong with a file, and where.
struct FileProblem {
    std::string section;  // "sites", "presets.custom", "global", ...; empty for the whole file
    std::optional<std::size_t> entry;  // the entry's position in its section, from 0
    std::string entryName;  // the entry's domain or name, to tell it by
    std::string field;      // the member of the entry (or of the section)
    std::string reason;     // in words

    // One line: `sites, entry 4 ("shop.example.com"), field "domain": ...`.
    std::string message() const;
};

struct DecodedSettingsFile {
    std::optional<UserData> data;     // when the file can be imported
    std::vector<FileProblem> problems;  // the first few problems, when it cannot
    std::size_t problemCount = 0;       // all of them
};

struct DecodeOptions {
    // The rules of what may be stored, as far as they need no preset
    // library: sites (SiteList.h: one line, matching a site, one entry per
    // site, the extension's limit; a user agent that is not empty unless the
    // entry is the browser's own), containers (ContainerList.h's
    // checkContainerList), user agents of one line, viewports that are raw
    // values. A backup is put back as it was taken, without them.
    bool storedRules = true;
};
// Reads a file: the format, its version, every member's type, and the
// rules. At most kMaxReportedProblems problems are kept.
inline constexpr std::size_t kMaxReportedProblems = 20;
DecodedSettingsFile decodeSettingsFile(std::string_view text, DecodeOptions options = {});

// A file's text, read up to kSettingsFileMaxBytes; `error` says why not.
struct FileText {
    std::optional<std::string> text;
    std::string error;
};
FileText readSettingsFileText(const std::filesystem::path& path);
FileText readSettingsFileText(int fd);

// Writes `text` to a new file in the target's folder (mode 0600), makes it
// durable and renames it to `path`: a reader sees the old file or the
// whole new one, never a part. With `replaceExisting` false, an existing
// file at `path` is left alone and the write fails with `exists` set.
struct WrittenFile {
    platform::StoreResult result;
    bool exists = false;
};
WrittenFile writePrivateFileAtomically(const std::filesystem::path& path, std::string_view text,
                                       bool replaceExisting = true);

} // namespace vesmara
