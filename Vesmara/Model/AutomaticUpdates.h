#pragma once

// Automatic preset updates (opt-in): at most once a day, whichever runs
// first (the app at start, or the native host when the browser connects)
// starts `vesmara-cli updates auto-run`, which checks the version sources
// and applies every update but downgrades, the settings using the presets
// following (Updates/PresetUpdater.h). The rule of when a run is due lives
// here, where the host (which links no HTTP) reaches it too.
//
// Shared store keys: "AutomaticPresetUpdates" (bool, the switch),
// "LastAutomaticPresetUpdate" (date: when a run last started) and
// "AutomaticPresetUpdateHistory" (JSON array, newest first, at most
// kept entries: {"date": seconds, "preset": name, "from": version, "to":
// version} for an applied update, {"date", "failed": why} for a run whose
// check reached no source, {"date", "none": true} for a run that found
// nothing).

#include "Platform/KeyValueStore.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmara::automatic {

inline constexpr std::string_view enabledKey = "AutomaticPresetUpdates";
inline constexpr std::string_view lastRunKey = "LastAutomaticPresetUpdate";
inline constexpr std::string_view historyKey = "AutomaticPresetUpdateHistory";
inline constexpr std::chrono::hours interval{24};
inline constexpr std::size_t keptEntries = 30;

using Date = platform::KeyValueStore::Date;

// Switched on, and no run started in the last day (a run dated ahead of
// `now`, from a clock set back, counts as long ago).
bool isDue(const platform::KeyValueStore& store, Date now);

// Inside a transaction: when due, notes `now` as the last run and gives
// true; otherwise false. Two programs starting at once: one of them runs.
bool claimRun(platform::KeyValueStore& store, Date now);

struct HistoryEntry {
    Date date;
    std::string preset;  // an applied update: the preset, and its versions
    std::string from;
    std::string to;
    std::string failed = {};  // a run that applied nothing because the check failed: why
    bool nothingFound = false;

    bool operator==(const HistoryEntry&) const = default;
};

std::vector<HistoryEntry> history(const platform::KeyValueStore& store);
// Puts entries in front of the stored history (in a transaction), keeping
// the newest keptEntries.
platform::StoreResult addToHistory(platform::KeyValueStore& store, const std::vector<HistoryEntry>& entries);

} // namespace vesmara::automatic
