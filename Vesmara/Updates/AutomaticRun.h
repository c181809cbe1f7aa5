#pragma once

// One automatic update run (Model/AutomaticUpdates.h): claims the day's
// run, checks the sources, applies every update but downgrades (settings
// following) and records what it did in the history. A check that reached
// no source applies nothing and says so in the history.

#include "Model/AutomaticUpdates.h"
#include "Updates/PresetUpdater.h"

namespace vesmara::updates {

struct AutomaticRunResult {
    bool ran = false;  // false: switched off, or a run already happened in the last day
    bool checkFailed = false;
    AppliedUpdates applied;
    platform::StoreResult stored;  // the store's answer to the apply and the history
};

// `force` runs whether or not a run is due (the switch must still be on).
AutomaticRunResult runAutomaticUpdate(platform::KeyValueStore& store, PresetUpdater& updater, automatic::Date now,
                                      bool force = false);

// The same for a check that just ended (the app's start-up check): claims
// the day's run, then applies and records. Never waits for the network.
AutomaticRunResult finishAutomaticUpdate(platform::KeyValueStore& store, PresetUpdater& updater, automatic::Date now);

} // namespace vesmara::updates
