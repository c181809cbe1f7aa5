#pragma once

// The preset update engine: checks the version sources, proposes rewritten
// user agents for built-in presets that are behind, and records accepted
// proposals in the cache "CachedUserAgentUpdates" of the shared store, which
// the preset library applies whenever it loads. It never touches the data
// file, the custom presets or the stored overrides.

#include "Platform/Bundle.h"
#include "Platform/HttpClient.h"
#include "Platform/KeyValueStore.h"
#include "Settings/FollowingSettings.h"
#include "Updates/Proposals.h"
#include "Updates/VersionSources.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace vesmara::updates {

// What one apply changed, enough to put it back exactly (undo).
struct AppliedUpdates {
    std::vector<PendingPresetUpdate> updates;  // as they were pending
    // Per preset name: the cached user agent and full version before (none:
    // the cache had no entry).
    std::map<std::string, std::optional<std::string>> cachedBefore;
    std::map<std::string, std::optional<std::string>> fullVersionBefore;
    std::map<std::string, std::string> cachedAfter;
    // The keys were not there at all before.
    bool cacheWasAbsent = false;
    bool fullVersionsWereAbsent = false;
    // The settings that followed their preset (FollowingSettings.h).
    std::vector<settings::FollowedSetting> followed;

    bool empty() const { return updates.empty(); }
};

class PresetUpdater {
public:
    using Task = std::function<void()>;
    // Runs a task on the thread that owns the published fields. The default
    // runs it at once, on whichever thread hands it over; a UI adaptor posts
    // it to its main thread instead. It must run every task it is given, in
    // the order given: a check ends only when its last task has run.
    using Dispatcher = std::function<void(Task)>;
    using Observer = std::function<void()>;
    using ObserverId = std::uint64_t;
    // The time a check ends at (stored as "LastPresetUpdateCheck"); the
    // default is the system clock.
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // `sharedDefaults`, `bundle` and `client` must outlive the updater. The
    // built-in presets are read from the bundle's resource "Presets"."json".
    PresetUpdater(platform::KeyValueStore& sharedDefaults, const platform::Bundle& bundle, Endpoints endpoints,
                  const platform::HttpClient& client, Dispatcher dispatcher = {}, Clock clock = {},
                  SourceLimits limits = {});
    // Waits for a running check's network work to end (its last state
    // change may still be queued on the dispatcher).
    ~PresetUpdater();
    PresetUpdater(const PresetUpdater&) = delete;
    PresetUpdater& operator=(const PresetUpdater&) = delete;

    // Starts a check on a thread of its own and returns at once. The future
    // becomes ready once the check's results are published and isChecking is
    // false again; it never holds an exception. Never wait on it on the
    // dispatcher's thread when the dispatcher posts there.
    //
    // Asked for while a check runs, this starts nothing: the caller joins the
    // running check and gets its future, so it waits for that same result.
    std::shared_future<void> checkForUpdates();

    // checkForUpdates, then waits for it (for callers without an event loop).
    void checkForUpdatesAndWait();

    // Record the proposals in the cache and drop them from pendingUpdates.
    // Synchronous; observers are told on the calling thread, once per call.
    // The preset library has to reload to show the new user agents. When
    // the store refuses the cache, nothing is dropped and the store's
    // reason comes back. applyAllUpdates leaves downgrades pending: one is
    // applied only through applyUpdate, when the user picks it.
    //
    // In the same transaction every setting (global user agent, site
    // entries) whose user agent is the preset's user agent before the update
    // takes the new one, and "ShouldExtensionUpdate" is raised once when any
    // did; the whole version the source reported goes into
    // "CachedFullVersions". `applied`, when given, gets what changed.
    platform::StoreResult applyUpdate(const PendingPresetUpdate& update, AppliedUpdates* applied = nullptr);
    platform::StoreResult applyAllUpdates(AppliedUpdates* applied = nullptr);

    // Puts back what an apply changed: each cache entry and full version as
    // it was, each followed setting that still holds what the update gave
    // it; the updates are pending again. One transaction; observers are told.
    platform::StoreResult undo(const AppliedUpdates& applied);

    // The settings that would follow the update if it were applied now.
    std::vector<settings::FollowedSetting> settingsThatWouldFollow(const PendingPresetUpdate& update) const;
    // The same for Update All (downgrades left out, as it leaves them).
    std::vector<settings::FollowedSetting> settingsThatWouldFollowAll() const;

    // Where the last applyUpdate or applyAllUpdates kept a stored cache it
    // could not read before it replaced it; empty when there was none.
    std::filesystem::path keptCopy() const;

    // The cache: nothing when absent or unreadable.
    std::optional<CachedUserAgents> loadCachedUserAgents() const;
    // Writes the cache as compact JSON and flushes the store.
    platform::StoreResult saveCachedUserAgents(const CachedUserAgents& cache);

    // Published fields; safe to read from any thread, never half-changed.
    bool isChecking() const;
    std::vector<PendingPresetUpdate> pendingUpdates() const;
    // Which sources gave no version in the last completed check (shown as a
    // note by the command line; the app shows nothing).
    std::vector<std::string> failedSources() const;
    // The same sources, each with why it gave nothing.
    struct SourceFailure {
        std::string source;  // as in failedSources
        std::string reason;
        bool timedOut = false;  // it ran past its time limit
    };
    std::vector<SourceFailure> sourceFailures() const;
    // The versions of the last completed check that failed the check of
    // Updates/VersionCheck.h, each with why; their sources answered, so they
    // are not among the failures above.
    std::vector<RejectedVersion> rejectedVersions() const;
    // How many sources gave a version in the last completed check (none:
    // the command line's check fails).
    int answeredSources() const;
    // The last completed check reached sources and none gave a version. Its
    // failures are in sourceFailures; pendingUpdates keeps what the last
    // check that did reach a source found (still not applied).
    bool lastCheckFailed() const;

    // Observers are called after every change of a published field, without
    // any of the updater's locks held.
    ObserverId addObserver(Observer observer);
    void removeObserver(ObserverId id);

private:
    struct State;

    platform::KeyValueStore& store_;
    const platform::Bundle& bundle_;
    Clock clock_;
    VersionSources sources_;
    std::shared_ptr<State> state_;
    std::thread worker_;  // guarded by State::checkMutex

    // One check, start to end: see whether there is anything to ask for,
    // ask every source, work through the answers, publish them.
    void runCheck(std::shared_ptr<std::promise<void>> done);
    bool hasBuiltInPresets() const;
    std::optional<AllSourceResults> fetchSources() const;
    void noteCheckTime();
    platform::StoreResult recordInCache(const std::vector<PendingPresetUpdate>& accepted, AppliedUpdates* applied);
    std::optional<std::vector<Preset>> loadBuiltInPresets() const;
};

} // namespace vesmara::updates
