/*
 * Carries out one automatic update run: claim the run in a store transaction, have the updater
 * check its sources, then apply and record. The two entry points differ in whether they wait for
 * the check themselves or rely on one already finished. Both end in recordRun, which reads the
 * check's outcome from the updater, so it must come after a check.
 */
#include "AutomaticRun.h"

namespace vesmara::updates {

// After the check: applies (or, when it failed, not) and records.
AutomaticRunResult recordRun(platform::KeyValueStore& store, PresetUpdater& updater, automatic::Date now);

AutomaticRunResult runAutomaticUpdate(platform::KeyValueStore& store, PresetUpdater& updater, automatic::Date now,
                                      bool force) {
    AutomaticRunResult result;
    bool claimed = false;
    result.stored = store.transaction([&](platform::KeyValueStore& inside) -> platform::StoreResult {
        claimed = false;
        // A forced run writes the last-run date itself; with the switch off, force changes nothing
        // and claimRun decides.
        if (force && inside.boolean(automatic::enabledKey)) {
            claimed = true;
            return inside.setDate(now, automatic::lastRunKey);
        }
        claimed = automatic::claimRun(inside, now);
        return {};
    });
    // The claim is stored before the check starts, so a failed check still uses up the run, and
    // the transaction is not held open during the wait.
    if (!result.stored || !claimed) return result;
    updater.checkForUpdatesAndWait();
    return recordRun(store, updater, now);
}

AutomaticRunResult finishAutomaticUpdate(platform::KeyValueStore& store, PresetUpdater& updater, automatic::Date now) {
    AutomaticRunResult result;
    bool claimed = false;
    result.stored = store.transaction([&](platform::KeyValueStore& inside) -> platform::StoreResult {
        claimed = automatic::claimRun(inside, now);
        return {};
    });
    if (!result.stored || !claimed) return result;
    return recordRun(store, updater, now);
}

AutomaticRunResult recordRun(platform::KeyValueStore& store, PresetUpdater& updater, automatic::Date now) {
    AutomaticRunResult result;
    result.ran = true;
    std::vector<automatic::HistoryEntry> entries;
    if (updater.lastCheckFailed() || updater.answeredSources() == 0) {
        result.checkFailed = true;
        std::string why;
        for (const auto& failure : updater.sourceFailures())
            why += (why.empty() ? "" : "; ") + failure.source + ": " + failure.reason;
        entries.push_back({now, {}, {}, {}, why.empty() ? std::string("no version source answered") : why});
    } else {
        result.stored = updater.applyAllUpdates(&result.applied);
        // Returning here leaves the history without an entry, and `stored` keeps the apply's
        // error.
        if (!result.stored) return result;
        for (const auto& update : result.applied.updates)
            entries.push_back({now, update.presetName, update.currentVersion, update.updatedVersion});
        if (entries.empty()) entries.push_back({now, {}, {}, {}, {}, true});
    }
    // An apply has succeeded by now, so overwriting `stored` loses no error.
    result.stored = store.transaction(
        [&](platform::KeyValueStore& inside) { return automatic::addToHistory(inside, entries); });
    return result;
}

} // namespace vesmara::updates
