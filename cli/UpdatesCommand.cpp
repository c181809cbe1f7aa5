// vesmara-cli updates ...: check the version sources and apply proposals.

#include "Cli.h"

#include "Model/StoreKeys.h"
#include "Model/UnreadableData.h"
#include "Presets/PresetStore.h"
#include "Updates/AutomaticRun.h"
#include "Updates/PresetUpdater.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace vesmara::cli {
namespace {

// Checks the version sources for newer preset user agents, applies the proposals by name or all
// together, and controls the automatic run. The check and apply commands each make a
// PresetUpdater, run a check through it and only then read its pending updates; auto-run hands its
// updater to runAutomaticUpdate instead. The settings that follow a preset are shown along with
// its update. After updates are applied the preset library is reloaded, and success is reported
// once that result has been checked. Results go to context.out(), notes about sources to
// context.err().
const char* kUsage =
    "  updates check [--json]\n"
    "  updates apply NAME | --all [--json]   (--all leaves downgrades; name one to take it)\n"
    "  updates auto [on|off]   (automatic updates: at most once a day; without on/off: the state and history)\n"
    "  updates auto-run [--force]   (the day's automatic run, when due)\n";

// How the settings that follow a preset are named: "All sites" for the
// global user agent, else the site entry's domain.
std::string settingName(const settings::FollowedSetting& setting) {
    return setting.global ? std::string("All sites") : setting.domain;
}

// Joins the names for one line of text, such as "All sites, example.com". An empty list gives an
// empty string, and callers test for that first so as not to print a bare label.
std::string namesOf(const std::vector<settings::FollowedSetting>& followed) {
    std::string text;
    for (const auto& setting : followed) text += (text.empty() ? "" : ", ") + settingName(setting);
    return text;
}

// "name" is always present, while "domain" is left out for the global user agent. Readers should
// tell the two apart by "global", not by comparing the name with "All sites".
nlohmann::json followedJson(const std::vector<settings::FollowedSetting>& followed) {
    auto list = nlohmann::json::array();
    for (const auto& setting : followed) {
        nlohmann::json entry{{"global", setting.global}, {"name", settingName(setting)},
                             {"userAgent", setting.before}, {"updatedUserAgent", setting.after}};
        if (!setting.global) entry["domain"] = setting.domain;
        list.push_back(std::move(entry));
    }
    return list;
}

// Each command makes its own updater, so the pending list it reads comes after its own check and
// not from a command run earlier.
std::unique_ptr<updates::PresetUpdater> makeUpdater(Context& context) {
    return std::make_unique<updates::PresetUpdater>(context.defaults(), context.bundle(), context.endpoints(),
                                                    context.http());
}

// Runs one check and notes on standard error which sources did not answer
// and which versions were not used, each with why. False when no source
// answered.
bool check(Context& context, updates::PresetUpdater& updater) {
    // Waits for the check to end; the failures, rejected versions and answer count read below
    // belong to that finished check.
    updater.checkForUpdatesAndWait();
    const auto failed = updater.sourceFailures();
    if (!failed.empty()) {
        context.err() << "note: no answer from ";
        // The separator goes before each item but the first, giving "A (reason), B (reason)".
        for (std::size_t i = 0; i < failed.size(); ++i)
            context.err() << (i ? ", " : "") << failed[i].source << " (" << failed[i].reason << ")";
        context.err() << "\n";
    }
    for (const auto& rejected : updater.rejectedVersions()) {
        context.err() << "note: not used: version " << rejected.version << " from " << rejected.source;
        // A rejected version need not belong to a preset; the "for" phrase is then left out.
        if (!rejected.presetName.empty()) context.err() << " for \"" << rejected.presetName << "\"";
        context.err() << ": " << rejected.reason << "\n";
    }
    // One answering source is enough for true, even when others were noted as failed above.
    return updater.answeredSources() > 0;
}

int checkCommand(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {}, {"--json"});
    expectPositionals(options, 0, "");
    auto updater = makeUpdater(context);
    // Without any source nothing was checked: the list below says nothing,
    // and the exit status says so.
    const int status = check(context, *updater) ? 0 : 1;
    if (status != 0) context.err() << "vesmara-cli: no version source could be read\n";
    // The list is read and printed even when no source answered, so a --json caller gets an array
    // either way and tells the cases apart by the exit status.
    const auto pending = updater->pendingUpdates();
    if (options.has("--json")) {
        auto list = nlohmann::json::array();
        for (const auto& update : pending)
            list.push_back({{"presetName", update.presetName},
                            {"imageName", update.imageName},
                            {"currentVersion", update.currentVersion},
                            {"updatedVersion", update.updatedVersion},
                            {"currentUserAgent", update.currentUserAgent},
                            {"updatedUserAgent", update.updatedUserAgent},
                            {"fullVersion", update.fullVersion},
                            {"isDowngrade", update.isDowngrade},
                            {"settingsThatFollow", followedJson(updater->settingsThatWouldFollow(update))}});
        context.out() << list.dump(2) << "\n";
        return status;
    }
    if (pending.empty()) {
        // Said only when a source answered. After a failed check the message on standard error
        // stands alone, since nothing is known about updates.
        if (status == 0) context.out() << "No updates found.\n";
        return status;
    }
    for (const auto& update : pending) {
        context.out() << update.presetName << "\t" << update.currentVersion << " -> " << update.updatedVersion
                      << (update.isDowngrade ? " (downgrade)" : "") << "\t" << update.updatedUserAgent << "\n";
        if (const auto following = updater->settingsThatWouldFollow(update); !following.empty())
            context.out() << "\talso updates: " << namesOf(following) << "\n";
    }
    return status;
}

// The data-file name a pending update goes by, for a name as the user may
// know it: the update's own name, or the current (renamed or edited) name of
// that built-in preset in the library.
const updates::PendingPresetUpdate* findPending(Context& context, const std::vector<updates::PendingPresetUpdate>& pending,
                                                const std::string& name) {
    // Returns a pointer into pending, so the caller's vector must outlive the result and must not
    // be changed while it is in use. Null means no update has that name.
    auto byName = [&](const std::string& presetName) -> const updates::PendingPresetUpdate* {
        auto it = std::find_if(pending.begin(), pending.end(),
                               [&](const updates::PendingPresetUpdate& u) { return u.presetName == presetName; });
        return it == pending.end() ? nullptr : &*it;
    };
    // An update's own name wins over a renamed preset's, and the shipped presets need not be
    // loaded when it matches.
    if (auto* found = byName(name)) return found;
    const auto shipped = loadShippedPresets(context.bundle());
    // Without the shipped list a renamed preset cannot be traced back, so the caller reports that
    // no update is pending.
    if (!shipped) return nullptr;
    // The preset's id links the two names. If the shipped preset "Alpha" was renamed "Mine", then
    // "Mine" matches here, its id finds the shipped entry, and that entry's name "Alpha" finds the
    // update.
    for (const auto& preset : context.presets().builtInPresets()) {
        if (preset.name != name) continue;
        auto original = std::find_if(shipped->begin(), shipped->end(), [&](const Preset& p) { return p.id == preset.id; });
        if (original != shipped->end())
            if (auto* found = byName(original->name)) return found;
    }
    return nullptr;
}

// Runs a fresh check, then applies one named update or, with --all, those that are not downgrades.
// The JSON and text reports both come after the store's result has been checked.
int applyCommand(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {}, {"--all", "--json"});
    const bool all = options.has("--all");
    const bool asJson = options.has("--json");
    if (all) expectPositionals(options, 0, "");
    else expectPositionals(options, 1, "preset name (or --all)");

    auto updater = makeUpdater(context);
    static_cast<void>(check(context, *updater));  // nothing pending then: said below
    // Kept in a local until the end, because the update that findPending returns points into it.
    const auto pending = updater->pendingUpdates();
    std::size_t applied = 0;
    std::vector<std::string> downgrades;
    updates::AppliedUpdates changes;
    if (all) {
        // Downgrades stay pending: each is taken only when named.
        for (const auto& update : pending)
            if (update.isDowngrade) downgrades.push_back(update.presetName);
        // With five pending and two of them downgrades, applied is 3. The count is worked out
        // here, so it holds only while applyAllUpdates skips the same updates as the loop above.
        applied = pending.size() - downgrades.size();
        // With nothing pending, or only downgrades, the store is not asked to change anything.
        if (applied > 0) requireStored(updater->applyAllUpdates(&changes));
    } else {
        const auto* update = findPending(context, pending, options.positionals[0]);
        // findPending does not look at isDowngrade, so naming a downgrade is enough to take it.
        if (!update) throw CommandError("no update is pending for \"" + options.positionals[0] + "\"");
        requireStored(updater->applyUpdate(*update, &changes));
        applied = 1;
    }
    if (asJson) {
        // The reload comes before the output, so its result is checked before the report claims
        // success. It is skipped when nothing was applied.
        if (applied > 0) requireStored(context.presets().reloadPresets());
        auto names = nlohmann::json::array();
        for (const auto& update : changes.updates)
            names.push_back({{"presetName", update.presetName},
                             {"currentUserAgent", update.currentUserAgent},
                             {"updatedUserAgent", update.updatedUserAgent},
                             {"fullVersion", update.fullVersion}});
        // With nothing applied the first two lists are empty. "notApplied" is filled only by
        // --all, since a named update is either applied or an error.
        context.out() << nlohmann::json{{"applied", names},
                                        {"settingsThatFollowed", followedJson(changes.followed)},
                                        {"notApplied", downgrades}}
                             .dump(2)
                      << "\n";
        return 0;
    }
    // Used by both endings below. Two downgrades read "Not applied: 2 downgrades (A, B); apply
    // each by name to take it."
    auto noteDowngrades = [&] {
        if (downgrades.empty()) return;
        context.out() << "Not applied: " << downgrades.size() << (downgrades.size() == 1 ? " downgrade (" : " downgrades (");
        for (std::size_t i = 0; i < downgrades.size(); ++i) context.out() << (i ? ", " : "") << downgrades[i];
        context.out() << "); apply " << (downgrades.size() == 1 ? "it" : "each") << " by name to take it.\n";
    };
    // Only --all gets here: a named update has set applied to 1 or thrown. The wording separates
    // nothing pending from nothing but downgrades pending.
    if (applied == 0) {
        context.out() << (downgrades.empty() ? "No updates found.\n" : "No updates applied.\n");
        noteDowngrades();
        return 0;
    }
    // Printed before the reload, so the place of the copy is known even if the reload then fails.
    if (const auto kept = updater->keptCopy(); !kept.empty())
        context.err() << "vesmara-cli: " << unreadableDataName(keys::cachedUserAgentUpdates)
                      << " could not be read; a copy was kept in " << kept.string() << "\n";
    // The library applies the accepted user agents when it loads, and
    // publishes the renamed presets for the extension.
    requireStored(context.presets().reloadPresets());
    context.out() << "Applied " << applied << (applied == 1 ? " update.\n" : " updates.\n");
    if (!changes.followed.empty()) context.out() << "Also updated: " << namesOf(changes.followed) << "\n";
    noteDowngrades();
    return 0;
}

// The readable counterpart of an ISO time: UTC to the minute, with the zone spelled out so that it
// is not taken for local time.
std::string shownDate(automatic::Date date) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
    return text;
}

// With on or off it stores the switch; with no argument it only reads, printing the state, the
// last run and the history.
int autoCommand(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {}, {});
    if (options.positionals.size() > 1) throw UsageError("updates auto takes on, off or nothing");
    auto& store = context.defaults();
    if (options.positionals.size() == 1) {
        const auto& value = options.positionals[0];
        if (value != "on" && value != "off") throw UsageError("updates auto takes on or off");
        // The check above leaves only "on" and "off", so a false comparison here surely means
        // "off". Both the transaction and the synchronize are checked before the new state is
        // announced.
        requireStored(store.transaction([&](platform::KeyValueStore& inside) {
            return inside.setBool(value == "on", automatic::enabledKey);
        }));
        requireStored(store.synchronize());
        context.out() << "Automatic updates are " << value << ".\n";
        return 0;
    }
    context.out() << "Automatic updates are " << (store.boolean(automatic::enabledKey) ? "on" : "off") << ".\n";
    // A store without a last-run date simply gets no such line.
    if (const auto last = store.date(automatic::lastRunKey)) context.out() << "Last run: " << shownDate(*last) << "\n";
    for (const auto& entry : automatic::history(store)) {
        context.out() << shownDate(entry.date) << "\t";
        // An entry has one of three shapes, told apart in this order: a preset name means an
        // applied update, a failure text means the check failed, and neither means the run found
        // nothing.
        if (!entry.preset.empty()) context.out() << entry.preset << "\t" << entry.from << " -> " << entry.to << "\n";
        else if (!entry.failed.empty()) context.out() << "check failed, nothing applied: " << entry.failed << "\n";
        else context.out() << "no updates found\n";
    }
    return 0;
}

int autoRunCommand(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {}, {"--force"});
    expectPositionals(options, 0, "");
    auto updater = makeUpdater(context);
    // The current time and --force are handed over, and whether the run is due is decided there;
    // this command only reports the outcome.
    const auto result = updates::runAutomaticUpdate(context.defaults(), *updater, std::chrono::system_clock::now(),
                                                    options.has("--force"));
    // Checked before ran, so that a storing problem is not hidden behind "Not due."
    requireStored(result.stored);
    // Not being due counts as success, so a job that calls this more often than needed does not
    // see a failure.
    if (!result.ran) {
        context.out() << "Not due.\n";
        return 0;
    }
    // A failed check exits with 1, which sets it apart from a run that found nothing: that one
    // prints "Applied 0 updates." and returns 0.
    if (result.checkFailed) {
        context.out() << "The check failed: nothing applied.\n";
        return 1;
    }
    // The library is reloaded only when the run changed something, and before the count is
    // printed.
    if (!result.applied.empty()) requireStored(context.presets().reloadPresets());
    context.out() << "Applied " << result.applied.updates.size()
                  << (result.applied.updates.size() == 1 ? " update.\n" : " updates.\n");
    if (!result.applied.followed.empty()) context.out() << "Also updated: " << namesOf(result.applied.followed) << "\n";
    return 0;
}

} // namespace

// Subcommands are compared as whole words, so "auto" and "auto-run" cannot be confused whatever
// the order of the tests. The empty check guards both args[0] and args.begin() + 1.
CommandGroup updatesCommands() {
    return {"updates", kUsage, [](Context& context, const std::vector<std::string>& args) {
                if (args.empty()) throw UsageError("updates needs a command: check or apply");
                const std::vector<std::string> rest(args.begin() + 1, args.end());
                if (args[0] == "check") return checkCommand(context, rest);
                if (args[0] == "apply") return applyCommand(context, rest);
                if (args[0] == "auto") return autoCommand(context, rest);
                if (args[0] == "auto-run") return autoRunCommand(context, rest);
                throw UsageError("unknown updates command \"" + args[0] + "\"");
            }};
}

} // namespace vesmara::cli
