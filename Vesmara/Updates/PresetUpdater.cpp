#include "PresetUpdater.h"

#include "Model/JsonCoding.h"
#include "Model/StoreKeys.h"
#include "Model/UnreadableData.h"
#include "Presets/PresetStore.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <system_error>

namespace vesmara::updates {
namespace {

// What one check found, before it is published.
struct CheckOutcome {
    std::vector<PendingPresetUpdate> proposals;
    std::vector<PresetUpdater::SourceFailure> failed;
    std::vector<RejectedVersion> rejected;
    int answered = 0;
};

} // namespace

// Everything a queued state change may touch lives here, shared with the
// tasks handed to the dispatcher, so a task that runs late never reaches a
// destroyed updater.
struct PresetUpdater::State {
    Dispatcher dispatcher;

    mutable std::mutex mutex;  // the published fields and the observers
    bool isChecking = false;
    std::vector<PendingPresetUpdate> pendingUpdates;
    std::vector<SourceFailure> failures;
    std::vector<RejectedVersion> rejected;
    int answeredSources = 0;
    bool lastCheckFailed = false;
    std::filesystem::path keptCopy;
    std::map<ObserverId, Observer> observers;
    ObserverId nextObserverId = 1;

    std::mutex checkMutex;  // which check is running, and the worker thread
    std::optional<std::shared_future<void>> running;

    void notify() {
        std::vector<Observer> toCall;
        {
            std::lock_guard lock(mutex);
            for (const auto& [id, observer] : observers) toCall.push_back(observer);
        }
        for (const auto& observer : toCall) observer();
    }

    // Applies a change to the published fields on the dispatcher's thread,
    // then tells the observers.
    static void publish(const std::shared_ptr<State>& state, std::function<void(State&)> change) {
        state->dispatcher([state, change = std::move(change)] {
            change(*state);
            state->notify();
        });
    }

    // Hands a check's findings over in one step, replacing the previous
    // list even when empty; a check that reached no source at all keeps the
    // list the last one that did found: it learnt nothing that would make
    // them wrong.
    static void publishFindings(const std::shared_ptr<State>& state, CheckOutcome outcome, bool allFailed) {
        publish(state, [updates = deduplicated(std::move(outcome.proposals)), failed = std::move(outcome.failed),
                        rejected = std::move(outcome.rejected), answered = outcome.answered,
                        allFailed](State& published) mutable {
            std::lock_guard lock(published.mutex);
            if (!allFailed) published.pendingUpdates = std::move(updates);
            published.failures = std::move(failed);
            published.rejected = std::move(rejected);
            published.answeredSources = answered;
            published.lastCheckFailed = allFailed;
        });
    }

    // The check has ended: a new request starts a new check, and whoever
    // waits for this one is let go.
    static void publishEnd(const std::shared_ptr<State>& state, std::shared_ptr<std::promise<void>> done) {
        publish(state, [](State& published) {
            {
                std::lock_guard lock(published.mutex);
                published.isChecking = false;
            }
            std::lock_guard lock(published.checkMutex);
            published.running.reset();
        });
        // Ready only after the observers of the last change have run, so
        // whoever waits for the check reads the new list.
        state->dispatcher([done = std::move(done)] { done->set_value(); });
    }
};

PresetUpdater::PresetUpdater(platform::KeyValueStore& sharedDefaults, const platform::Bundle& bundle,
                             Endpoints endpoints, const platform::HttpClient& client, Dispatcher dispatcher,
                             Clock clock, SourceLimits limits)
    : store_(sharedDefaults),
      bundle_(bundle),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })),
      sources_(std::move(endpoints), client, limits),
      state_(std::make_shared<State>()) {
    state_->dispatcher = dispatcher ? std::move(dispatcher) : [](Task task) { task(); };
}

PresetUpdater::~PresetUpdater() {
    std::thread worker;
    {
        std::lock_guard lock(state_->checkMutex);
        worker = std::move(worker_);
    }
    if (worker.joinable()) {
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach();
        else
            worker.join();
    }
}

std::shared_future<void> PresetUpdater::checkForUpdates() {
    std::shared_ptr<std::promise<void>> done;
    std::shared_future<void> result;
    std::thread previous;
    {
        std::lock_guard lock(state_->checkMutex);
        // One check at a time. A request that arrives while a check runs (a
        // pull to refresh during the start-up check, say) joins it: it gets
        // the running check's future and waits for that same result. A second
        // check alongside would send every request twice and let whichever
        // ended last overwrite the other; refusing would leave the caller
        // nothing to wait for.
        if (state_->running) return *state_->running;
        done = std::make_shared<std::promise<void>>();
        result = done->get_future().share();
        state_->running = result;
        previous = std::move(worker_);
    }
    // The previous check has already published its end, so its thread is at
    // most returning. It is this very thread when the previous check's last
    // observer (run inline) asked for a new check.
    if (previous.joinable()) {
        if (previous.get_id() == std::this_thread::get_id())
            previous.detach();
        else
            previous.join();
    }

    State::publish(state_, [](State& state) {
        std::lock_guard lock(state.mutex);
        state.isChecking = true;
    });
    try {
        std::lock_guard lock(state_->checkMutex);
        worker_ = std::thread([this, done] { runCheck(done); });
    } catch (const std::system_error&) {
        // No thread to be had: run the check here rather than leave it
        // marked as running for ever.
        runCheck(done);
    }
    return result;
}

void PresetUpdater::checkForUpdatesAndWait() { checkForUpdates().wait(); }

namespace {

// Six sources: one App Store lookup per app, Chrome, and two Edge pages.
constexpr std::size_t sourceCount() { return iOSAppMappings.size() + 3; }

// A source that gave nothing goes among the failures, with why; one that
// sent a version of no sensible form was read, so its version is rejected
// like any other that fails the check.
void noteUnanswered(std::string source, const FetchError* why, CheckOutcome& outcome) {
    if (why && why->refusedVersion) {
        outcome.rejected.push_back({std::move(source), {}, shownVersion(*why->refusedVersion),
                                    versionFormFault(*why->refusedVersion).value_or(why->message)});
        return;
    }
    PresetUpdater::SourceFailure failure{std::move(source), why ? why->message : "not fetched", false};
    failure.timedOut = why && why->httpError && why->httpError->kind == platform::HttpError::Kind::timedOut;
    outcome.failed.push_back(std::move(failure));
}

// Every source that gave nothing, in the fixed order (App Store apps,
// Chrome, Edge desktop, Edge mobile); without `fetched` none was asked.
// What is left answered, a source whose version was rejected included.
void noteSourceFailures(const std::optional<AllSourceResults>& fetched, CheckOutcome& outcome) {
    for (std::size_t i = 0; i < iOSAppMappings.size(); ++i) {
        const bool reported = fetched && i < fetched->appStore.size();
        if (!reported || !fetched->appStore[i].ok())
            noteUnanswered(appStoreSourceName(iOSAppMappings[i]), reported ? &fetched->appStore[i].error() : nullptr,
                           outcome);
    }
    if (!fetched || !fetched->chrome)
        noteUnanswered(std::string(chromeSourceName), fetched ? &fetched->chrome.error() : nullptr, outcome);
    if (!fetched || !fetched->edgeDesktop)
        noteUnanswered(std::string(edgeDesktopSourceName), fetched ? &fetched->edgeDesktop.error() : nullptr, outcome);
    if (!fetched || !fetched->edgeMobile)
        noteUnanswered(std::string(edgeMobileSourceName), fetched ? &fetched->edgeMobile.error() : nullptr, outcome);
    outcome.answered = static_cast<int>(sourceCount() - outcome.failed.size());
}

// What a source procedure works on: the data file's presets and the cache.
struct ProcedureInput {
    std::vector<Preset> presets;
    CachedUserAgents cache;
};
using ReadProcedureInput = std::function<std::optional<ProcedureInput>()>;
using Procedure = std::function<SourceProposals(const std::vector<Preset>&, const CachedUserAgents&)>;

// Runs one procedure on its input, read afresh, and keeps what it found;
// one that fails, or has no presets to work on, adds nothing and the
// others still run.
void addProposals(const ReadProcedureInput& read, const Procedure& procedure, CheckOutcome& outcome) {
    try {
        const auto input = read();
        if (!input) return;
        auto found = procedure(input->presets, input->cache);
        outcome.proposals.insert(outcome.proposals.end(), std::make_move_iterator(found.updates.begin()),
                                 std::make_move_iterator(found.updates.end()));
        outcome.rejected.insert(outcome.rejected.end(), std::make_move_iterator(found.rejected.begin()),
                                std::make_move_iterator(found.rejected.end()));
    } catch (const std::exception&) {
    }
}

// The proposals of every source's answer, in this order: App Store apps,
// Chrome, Edge. The order decides which proposal wins a preset two
// sources speak for (deduplicated keeps the last).
void proposeFrom(const AllSourceResults& fetched, const ReadProcedureInput& read, CheckOutcome& outcome) {
    addProposals(read, [&](const std::vector<Preset>& presets, const CachedUserAgents& cache) {
        auto versions = fetched.appStoreVersions();
        if (versions.empty()) return SourceProposals{};
        return appStoreProposals(presets, cache, versions);
    }, outcome);
    addProposals(read, [&](const std::vector<Preset>& presets, const CachedUserAgents& cache) {
        const auto& versions = fetched.chrome;
        if (!versions || versions.value().empty()) return SourceProposals{};
        return chromeProposals(presets, cache, versions.value());
    }, outcome);
    addProposals(read, [&](const std::vector<Preset>& presets, const CachedUserAgents& cache) {
        const auto versions = fetched.edgeVersions();
        // Where the release notes speak for a preset, an earlier App Store
        // proposal for it is dropped even when the notes propose nothing:
        // the two sources write the iOS Edge version differently, and
        // letting either win by turns would propose the preset again after
        // every apply.
        const auto decided = edgeDecidedPresetNames(presets, cache, versions);
        std::erase_if(outcome.proposals, [&](const PendingPresetUpdate& p) {
            return std::find(decided.begin(), decided.end(), p.presetName) != decided.end();
        });
        return edgeProposals(presets, cache, versions);
    }, outcome);
}

} // namespace

void PresetUpdater::runCheck(std::shared_ptr<std::promise<void>> done) {
    // Once the end is published this thread may have been let go (see
    // checkForUpdates), so from then on it touches only the shared state.
    const std::shared_ptr<State> state = state_;

    // Without presets to work on no procedure would ask its source.
    const bool worthAsking = hasBuiltInPresets();
    // Every request starts at once and the check waits for all of them;
    // only then are the answers worked through, in a fixed order, so the
    // proposals are the same whichever source answered first.
    std::optional<AllSourceResults> fetched = worthAsking ? fetchSources() : std::nullopt;

    CheckOutcome outcome;
    if (worthAsking) noteSourceFailures(fetched, outcome);
    // Nothing fetched: the procedures see every source as failed.
    if (!fetched) fetched.emplace(AllSourceResults{{}, FetchError{}, FetchError{}, FetchError{}});
    proposeFrom(*fetched, [this]() -> std::optional<ProcedureInput> {
        // Each procedure reads the data file and the cache afresh.
        auto presets = loadBuiltInPresets();
        if (!presets) return std::nullopt;
        return ProcedureInput{std::move(*presets), loadCachedUserAgents().value_or(CachedUserAgents{})};
    }, outcome);

    const bool allFailed = worthAsking && outcome.answered == 0;
    State::publishFindings(state, std::move(outcome), allFailed);
    noteCheckTime();
    State::publishEnd(state, std::move(done));
}

bool PresetUpdater::hasBuiltInPresets() const {
    try {
        return loadBuiltInPresets().has_value();
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<AllSourceResults> PresetUpdater::fetchSources() const {
    try {
        return sources_.fetchAll();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void PresetUpdater::noteCheckTime() {
    // Nobody reads the time of the last check back: a store that refuses
    // it costs nothing the user could notice, and the check's result stands.
    if (store_.setDate(clock_(), keys::lastPresetUpdateCheck).ok())
        (void)store_.synchronize();
}

std::optional<std::vector<Preset>> PresetUpdater::loadBuiltInPresets() const {
    auto path = bundle_.pathForResource("Presets", "json");
    if (!path) return std::nullopt;
    auto text = platform::readFile(*path);
    if (!text) return std::nullopt;
    return json::decodePresets(std::string_view(*text));
}

platform::StoreResult PresetUpdater::applyUpdate(const PendingPresetUpdate& update, AppliedUpdates* applied) {
    if (auto saved = recordInCache({update}, applied); !saved) return saved;
    {
        std::lock_guard lock(state_->mutex);
        std::erase_if(state_->pendingUpdates,
                      [&](const PendingPresetUpdate& pending) { return pending.presetName == update.presetName; });
    }
    state_->notify();
    return {};
}

platform::StoreResult PresetUpdater::applyAllUpdates(AppliedUpdates* changes) {
    // A downgrade is taken only when the user picks it on its own.
    auto applied = pendingUpdates();
    std::erase_if(applied, [](const PendingPresetUpdate& update) { return update.isDowngrade; });
    if (auto saved = recordInCache(applied, changes); !saved) return saved;
    {
        // Only what was recorded: a check that ended meanwhile may have
        // published newer proposals.
        std::lock_guard lock(state_->mutex);
        std::erase_if(state_->pendingUpdates, [&](const PendingPresetUpdate& pending) {
            return std::any_of(applied.begin(), applied.end(), [&](const PendingPresetUpdate& a) {
                return a.presetName == pending.presetName && a.updatedUserAgent == pending.updatedUserAgent;
            });
        });
    }
    state_->notify();
    return {};
}

namespace {

// A JSON map key of the store: empty when absent; nothing when it does not
// read (the caller keeps a copy first).
struct StoredMap {
    CachedUserAgents map;
    std::optional<std::string> unreadable;
};
StoredMap readStoredMap(const platform::KeyValueStore& store, std::string_view key) {
    StoredMap out;
    if (const auto stored = readStoredText(store, key); stored.text) {
        auto decoded = stored.foreign ? std::nullopt : json::decodeStringMap(*stored.text);
        if (decoded) out.map = std::move(*decoded);
        else out.unreadable = *stored.text;
    }
    return out;
}

std::optional<std::string> entry(const CachedUserAgents& map, const std::string& name) {
    auto it = map.find(name);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

// The changes the settings follow for these updates: each preset's user
// agent before and after, as the settings hold it (placeholders filled),
// and as written when the two differ.
std::vector<settings::UserAgentChange> userAgentChanges(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<settings::UserAgentChange> changes;
    for (const auto& [from, to] : pairs) {
        if (from.empty()) continue;
        changes.push_back({fillPlaceholders(from), fillPlaceholders(to)});
        if (fillPlaceholders(from) != from) changes.push_back({from, to});
    }
    return changes;
}

} // namespace

platform::StoreResult PresetUpdater::recordInCache(const std::vector<PendingPresetUpdate>& accepted,
                                                   AppliedUpdates* applied) {
    // Read and written as one change, so an update accepted at the same
    // time elsewhere (the command line, another window) is kept.
    // A cache that does not read (or is a value of another type) counts as
    // empty, and is kept beside the store before it is replaced.
    std::filesystem::path kept;
    AppliedUpdates changes;
    auto result = store_.transaction([&](platform::KeyValueStore& store) {
        changes = AppliedUpdates{};
        changes.updates = accepted;
        changes.cacheWasAbsent = !store.stored(keys::cachedUserAgentUpdates);
        changes.fullVersionsWereAbsent = !store.stored(keys::cachedFullVersions);
        auto cache = readStoredMap(store, keys::cachedUserAgentUpdates);
        if (cache.unreadable) {
            auto copy = keepUnreadableCopy(store, keys::cachedUserAgentUpdates, *cache.unreadable);
            if (!copy.result) return copy.result;
            kept = std::move(copy.path);
        }
        auto full = readStoredMap(store, keys::cachedFullVersions);
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const auto& update : accepted) {
            const auto before = entry(cache.map, update.presetName);
            changes.cachedBefore.emplace(update.presetName, before);
            changes.fullVersionBefore.emplace(update.presetName, entry(full.map, update.presetName));
            changes.cachedAfter[update.presetName] = update.updatedUserAgent;
            // The preset's user agent before: what the cache holds now, or,
            // without an entry, what the check started from.
            pairs.emplace_back(before.value_or(update.currentUserAgent), update.updatedUserAgent);
            cache.map[update.presetName] = update.updatedUserAgent;
            if (!update.fullVersion.empty()) full.map[update.presetName] = update.fullVersion;
            else full.map.erase(update.presetName);
        }
        if (auto written = store.setString(json::encodeText(cache.map), keys::cachedUserAgentUpdates); !written)
            return written;
        if (auto written = store.setString(json::encodeText(full.map), keys::cachedFullVersions); !written)
            return written;
        return settings::followUserAgentChanges(store, userAgentChanges(pairs), changes.followed);
    });
    {
        std::lock_guard lock(state_->mutex);
        state_->keptCopy = result ? std::move(kept) : std::filesystem::path();
    }
    if (!result) return result;
    if (applied) *applied = std::move(changes);
    return store_.synchronize();
}

platform::StoreResult PresetUpdater::undo(const AppliedUpdates& applied) {
    if (applied.empty()) return {};
    auto result = store_.transaction([&](platform::KeyValueStore& store) {
        auto cache = readStoredMap(store, keys::cachedUserAgentUpdates);
        auto full = readStoredMap(store, keys::cachedFullVersions);
        for (const auto& [name, before] : applied.cachedBefore) {
            // An entry another update replaced meanwhile stays as it is now.
            if (entry(cache.map, name) != entry(applied.cachedAfter, name)) continue;
            if (before) cache.map[name] = *before;
            else cache.map.erase(name);
            const auto fullBefore = applied.fullVersionBefore.find(name);
            if (fullBefore != applied.fullVersionBefore.end() && fullBefore->second) full.map[name] = *fullBefore->second;
            else full.map.erase(name);
        }
        // A key the apply made is taken away again once nothing is left in it.
        auto put = [&](const StoredMap& map, std::string_view key, bool wasAbsent) -> platform::StoreResult {
            if (map.unreadable) return {};
            if (map.map.empty() && wasAbsent) return store.remove(key);
            return store.setString(json::encodeText(map.map), key);
        };
        if (auto written = put(cache, keys::cachedUserAgentUpdates, applied.cacheWasAbsent); !written) return written;
        if (auto written = put(full, keys::cachedFullVersions, applied.fullVersionsWereAbsent); !written) return written;
        return settings::restoreFollowedSettings(store, applied.followed);
    });
    if (!result) return result;
    {
        std::lock_guard lock(state_->mutex);
        // Pending again, in the order they had, ahead of newer proposals for
        // other presets.
        std::vector<PendingPresetUpdate> restored = applied.updates;
        for (auto& pending : state_->pendingUpdates)
            if (std::none_of(restored.begin(), restored.end(),
                             [&](const PendingPresetUpdate& u) { return u.presetName == pending.presetName; }))
                restored.push_back(std::move(pending));
        state_->pendingUpdates = std::move(restored);
    }
    state_->notify();
    return store_.synchronize();
}

std::vector<settings::FollowedSetting> PresetUpdater::settingsThatWouldFollow(const PendingPresetUpdate& update) const {
    const auto cache = readStoredMap(store_, keys::cachedUserAgentUpdates);
    const auto before = entry(cache.map, update.presetName).value_or(update.currentUserAgent);
    return settings::settingsThatWouldFollow(store_, userAgentChanges({{before, update.updatedUserAgent}}));
}

std::vector<settings::FollowedSetting> PresetUpdater::settingsThatWouldFollowAll() const {
    const auto cache = readStoredMap(store_, keys::cachedUserAgentUpdates);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& update : pendingUpdates())
        if (!update.isDowngrade)
            pairs.emplace_back(entry(cache.map, update.presetName).value_or(update.currentUserAgent),
                               update.updatedUserAgent);
    return settings::settingsThatWouldFollow(store_, userAgentChanges(pairs));
}

std::optional<CachedUserAgents> PresetUpdater::loadCachedUserAgents() const {
    auto text = store_.string(keys::cachedUserAgentUpdates);
    if (!text) return std::nullopt;
    return json::decodeStringMap(*text);
}

platform::StoreResult PresetUpdater::saveCachedUserAgents(const CachedUserAgents& cache) {
    if (auto written = store_.setString(json::encodeText(cache), keys::cachedUserAgentUpdates); !written)
        return written;
    return store_.synchronize();
}

bool PresetUpdater::isChecking() const {
    std::lock_guard lock(state_->mutex);
    return state_->isChecking;
}

std::vector<PendingPresetUpdate> PresetUpdater::pendingUpdates() const {
    std::lock_guard lock(state_->mutex);
    return state_->pendingUpdates;
}

std::vector<std::string> PresetUpdater::failedSources() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> names;
    for (const auto& failure : state_->failures) names.push_back(failure.source);
    return names;
}

std::vector<PresetUpdater::SourceFailure> PresetUpdater::sourceFailures() const {
    std::lock_guard lock(state_->mutex);
    return state_->failures;
}

std::filesystem::path PresetUpdater::keptCopy() const {
    std::lock_guard lock(state_->mutex);
    return state_->keptCopy;
}

std::vector<RejectedVersion> PresetUpdater::rejectedVersions() const {
    std::lock_guard lock(state_->mutex);
    return state_->rejected;
}

bool PresetUpdater::lastCheckFailed() const {
    std::lock_guard lock(state_->mutex);
    return state_->lastCheckFailed;
}

int PresetUpdater::answeredSources() const {
    std::lock_guard lock(state_->mutex);
    return state_->answeredSources;
}

PresetUpdater::ObserverId PresetUpdater::addObserver(Observer observer) {
    std::lock_guard lock(state_->mutex);
    const ObserverId id = state_->nextObserverId++;
    state_->observers.emplace(id, std::move(observer));
    return id;
}

void PresetUpdater::removeObserver(ObserverId id) {
    std::lock_guard lock(state_->mutex);
    state_->observers.erase(id);
}

} // namespace vesmara::updates
