// vesmara-cli export, import and backups ...: everything the user made as
// one settings file, out and back in, and the automatic backups.

#include "Cli.h"

#include "Model/UnreadableData.h"
#include "Presets/PresetStore.h"
#include "Settings/SiteList.h"
#include "Transfer/SettingsTransfer.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <unistd.h>

namespace vesmara::cli {
namespace {

using Kind = SettingsChange::Kind;
using Part = SettingsChange::Part;

// Implements the export, import and backups command groups on top of SettingsTransfer. Import and
// restore follow the same path: read the file's text, turn it into an ImportPlan, refuse a bad
// plan through requireImportable, then apply it and show the resulting diff. Results go to
// context.out() and warnings to context.err(), so an export sent to standard output is not mixed
// with warnings. Failures leave the handlers as exceptions, and what they return themselves is 0.
const char* kExportUsage = "  export [FILE]\n";
const char* kImportUsage = "  import FILE [--replace] [--dry-run] [--json]\n";
const char* kBackupsUsage =
    "  backups list [--json]\n"
    "  backups restore (NAME | --latest)\n";

// These words become the "change" values of the JSON report, so renaming one changes what scripts
// read. A value outside the named cases gives an empty string.
std::string_view kindWord(Kind kind) {
    switch (kind) {
    case Kind::added: return "added";
    case Kind::changed: return "changed";
    case Kind::removed: return "removed";
    }
    return "";
}

// The "part" values of the JSON report. customPreset is reported as "preset"; the other parts keep
// their enumerator's name.
std::string_view partWord(Part part) {
    switch (part) {
    case Part::global: return "global";
    case Part::site: return "site";
    case Part::container: return "container";
    case Part::customPreset: return "preset";
    case Part::builtInEdit: return "builtInEdit";
    case Part::hiddenPreset: return "hiddenPreset";
    case Part::acceptedUpdate: return "acceptedUpdate";
    }
    return "";
}

// A name without a phrase of its own is returned unchanged, so a global setting added later still
// prints something.
std::string globalName(const std::string& name) {
    if (name == "userAgent") return "the global user agent";
    if (name == "viewport") return "the global viewport";
    if (name == "autoRefresh") return "automatic refresh";
    return name;
}

// An empty viewport is shown as "Default" in text output only; changesJson passes the empty string
// through.
std::string viewportWord(const std::string& raw) { return raw.empty() ? "Default" : raw; }

// One line per change: "+ site example.com (Mobile): UA".
std::string describe(const SettingsChange& change) {
    // '+' is added, '-' is removed, and '~' covers what is left, which is changed.
    const char sign = change.kind == Kind::added ? '+' : change.kind == Kind::removed ? '-' : '~';
    std::string line(1, sign);
    line += ' ';
    // A removal is described by what was there before, an addition or change by the new state. The
    // line for a change therefore shows the new value but not the old one; the JSON report has
    // both.
    const auto& value = change.kind == Kind::removed ? change.before : change.after;
    const auto& viewport = change.kind == Kind::removed ? change.viewportBefore : change.viewportAfter;
    switch (change.part) {
    case Part::global:
        line += globalName(change.name);
        // A removed global has no new value, so its line ends after the name. The viewport goes
        // through viewportWord, so a change to an empty one reads "~ the global viewport:
        // Default".
        if (change.kind != Kind::removed)
            line += ": " + (change.name == "viewport" ? viewportWord(change.after) : escapedForDisplay(change.after));
        break;
    case Part::site:
    case Part::container:
        // A container's name is quoted and a site's is not: "+ container "Work" (Default): UA"
        // beside "+ site example.com (Default): UA".
        line += (change.part == Part::site ? "site " : "container \"") + escapedForDisplay(change.name) +
                (change.part == Part::site ? "" : "\"");
        // The flag is taken from the same side as value and viewport above. When it is set, the
        // fixed words replace both of them in the line.
        if (change.kind == Kind::removed ? change.ownBefore : change.ownAfter)
            line += ": the browser's own";
        else
            line += " (" + viewportWord(viewport) + "): " + escapedForDisplay(value);
        break;
    case Part::customPreset:
        line += "preset \"" + escapedForDisplay(change.name) + "\" (" + viewportWord(viewport) +
                "): " + escapedForDisplay(value);
        break;
    case Part::builtInEdit:
        line += "edit of the built-in preset \"" + escapedForDisplay(change.name) + "\"";
        if (change.kind != Kind::removed) line += ": " + escapedForDisplay(value);
        break;
    case Part::hiddenPreset:
        // Here the entry is the hiding itself: adding it hides the preset, and removing it reads
        // "- shown again: "NAME"".
        line += (change.kind == Kind::added ? "hidden: \"" : "shown again: \"") + escapedForDisplay(change.name) + "\"";
        break;
    case Part::acceptedUpdate:
        line += "accepted update of \"" + escapedForDisplay(change.name) + "\"";
        if (change.kind != Kind::removed) line += ": " + escapedForDisplay(value);
        break;
    }
    return line;
}

// Values are entered raw, without escapedForDisplay; jsonText does the escaping when the report is
// printed. An addition has no "before" and a removal no "after". A hidden preset has neither,
// because its presence is the whole change.
nlohmann::json changesJson(const SettingsDiff& diff) {
    auto changes = nlohmann::json::array();
    for (const auto& change : diff.changes) {
        nlohmann::json entry = {{"change", kindWord(change.kind)}, {"part", partWord(change.part)}, {"name", change.name}};
        if (change.kind != Kind::added && change.part != Part::hiddenPreset) entry["before"] = change.before;
        if (change.kind != Kind::removed && change.part != Part::hiddenPreset) entry["after"] = change.after;
        // Global values and accepted updates carry no viewport fields. A built-in edit does,
        // although describe leaves its viewport out of the text line.
        if (change.part == Part::site || change.part == Part::container || change.part == Part::customPreset ||
            change.part == Part::builtInEdit) {
            if (change.kind != Kind::added) entry["viewportBefore"] = change.viewportBefore;
            if (change.kind != Kind::removed) entry["viewportAfter"] = change.viewportAfter;
        }
        // Named only for an entry that is the browser's own.
        if (change.ownBefore) entry["ownBefore"] = true;
        if (change.ownAfter) entry["ownAfter"] = true;
        changes.push_back(std::move(entry));
    }
    return changes;
}

// Control characters (and the rest of U+0080-U+009F) escaped, as `sites
// list --json` prints them.
std::string jsonText(const nlohmann::json& value) {
    // The indent of -1 puts the whole report on one line, and true escapes everything outside
    // ASCII. The replace handler substitutes U+FFFD for invalid UTF-8, where the default handler
    // would throw and lose the report.
    return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

void printDiff(Context& context, const SettingsDiff& diff) {
    if (diff.empty()) {
        context.out() << "No changes.\n";
        return;
    }
    for (const auto& change : diff.changes) context.out() << describe(change) << "\n";
}

// The text of FILE, or of standard input for "-".
std::string readFileArgument(const std::string& name) {
    // Just the exact name "-" means standard input; a file of that name can still be given as
    // "./-".
    const auto read = name == "-" ? readSettingsFileText(STDIN_FILENO) : readSettingsFileText(std::filesystem::path(name));
    // The test is for the presence of a text, not its length, so an empty file passes here and is
    // left for the decoder to judge.
    if (!read.text) throw CommandError(read.error);
    return *read.text;
}

// These are notes and not failures: exportCommand still returns 0 after them.
void warnUnreadable(Context& context, const std::vector<std::string>& unreadable) {
    for (const auto& key : unreadable)
        context.err() << "vesmara-cli: " << unreadableDataName(key)
                      << " could not be read and is not in the file; it stays as stored\n";
}

// Callers run this before requireStored, so the user learns where the kept copies are even when
// storing the import failed.
void reportKept(Context& context, const ImportResult& imported) {
    for (const auto& path : imported.keptCopies)
        context.err() << "vesmara-cli: stored data that could not be read was kept in " << path.string() << "\n";
}

// The plan, or the file's problems as a failure.
void requireImportable(const ImportPlan& plan, const std::string& name) {
    if (plan.ok()) return;
    std::string text = plan.problemText();
    // One line end is dropped, so the message does not bring its own.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    throw CommandError((name == "-" ? std::string("standard input") : name) + " cannot be imported; nothing was changed:\n" + text);
}

int exportCommand(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {}, {});
    // Zero or one argument is allowed, so the surplus is checked by hand; positionals[1] is the
    // first argument too many.
    if (options.positionals.size() > 1) throw UsageError("unexpected argument \"" + options.positionals[1] + "\"");
    SettingsTransfer transfer(context.defaults(), context.presets());
    // No argument and "-" both mean standard output.
    if (options.positionals.empty() || options.positionals[0] == "-") {
        auto exported = transfer.exportText();
        context.out() << exported.text;
        warnUnreadable(context, exported.unreadable);
        return 0;
    }
    const auto written = transfer.exportToFile(options.positionals[0]);
    // A failed write throws before the warnings, which would otherwise speak of a file that was
    // not written.
    if (!written.result) throw CommandError(written.result.reason());
    warnUnreadable(context, written.unreadable);
    return 0;
}

// Merges by default and replaces with --replace. With --dry-run it stops after planning and
// reports the plan's diff; otherwise it applies the plan and reports the diff that apply returned.
int importCommand(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {}, {"--replace", "--dry-run", "--json"});
    expectPositionals(options, 1, "file (or - for standard input)");
    const auto& name = options.positionals[0];
    const auto text = readFileArgument(name);
    const auto mode = options.has("--replace") ? ImportMode::replace : ImportMode::merge;
    // A file that does not read is refused before the preset library is
    // made (on a store no library has used yet, making it writes).
    if (const auto decoded = decodeSettingsFile(text); !decoded.data) {
        // The decoder's problems are put into an otherwise empty plan, so this refusal gets the
        // same wording as the one after planning.
        ImportPlan refused;
        refused.problems = decoded.problems;
        refused.problemCount = decoded.problemCount;
        requireImportable(refused, name);
    }
    SettingsTransfer transfer(context.defaults(), context.presets());
    const auto plan = transfer.plan(text, mode);
    // Decoding showed only that the text reads; the plan made against this store has its own
    // result to check before anything is applied.
    requireImportable(plan, name);
    // Both JSON outcomes share this start. "backup" is added only after a real import, so a dry
    // run's report has no such key.
    nlohmann::json report = {{"mode", mode == ImportMode::replace ? "replace" : "merge"},
                             {"dryRun", options.has("--dry-run")}};
    if (options.has("--dry-run")) {
        if (options.has("--json")) {
            report["changes"] = changesJson(plan.diff);
            context.out() << jsonText(report) << "\n";
        } else {
            printDiff(context, plan.diff);
        }
        return 0;
    }
    // The reason passed here goes with the backup, so that `backups list` can tell a replace from
    // a merge.
    const auto imported = transfer.apply(plan, mode == ImportMode::replace ? BackupReason::replace : BackupReason::import);
    reportKept(context, imported);
    requireStored(imported.result);
    if (options.has("--json")) {
        report["changes"] = changesJson(imported.diff);
        // JSON carries the full path of the backup, while the text message below gives the bare
        // file name, the form it offers to `backups restore`.
        report["backup"] = imported.backup.string();
        context.out() << jsonText(report) << "\n";
        return 0;
    }
    printDiff(context, imported.diff);
    context.err() << "vesmara-cli: the settings as they were are in the backup " << imported.backup.filename().string()
                  << " (vesmara-cli backups restore " << imported.backup.filename().string() << " brings them back)\n";
    return 0;
}

// Formats in UTC to whole seconds, as the trailing Z promises. The shape YYYY-MM-DDTHH:MM:SSZ
// takes 20 characters and a terminator, well inside the 32 of the buffer.
std::string isoTime(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// A backup may carry no reason; it is then listed as "unknown" in both the text and the JSON.
std::string reasonText(const Backup& backup) {
    return backup.reason ? std::string(backupReasonWord(*backup.reason)) : std::string("unknown");
}

// Prints in the order listBackups returns. With no backups the text form prints nothing and the
// JSON form an empty array; both return 0.
int backupsList(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {}, {"--json"});
    expectPositionals(options, 0, "");
    const auto backups = listBackups(context.defaults());
    if (options.has("--json")) {
        auto list = nlohmann::json::array();
        for (const auto& backup : backups)
            list.push_back({{"name", backup.name()},
                            {"path", backup.path.string()},
                            {"takenAt", isoTime(backup.takenAt)},
                            {"reason", reasonText(backup)}});
        context.out() << jsonText(list) << "\n";
        return 0;
    }
    for (const auto& backup : backups)
        context.out() << backup.name() << "\t" << isoTime(backup.takenAt) << "\t" << reasonText(backup) << "\n";
    return 0;
}

int backupsRestore(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {}, {"--latest"});
    // A name and --latest exclude each other: with the flag no positional is expected, without it
    // exactly one.
    if (options.has("--latest")) expectPositionals(options, 0, "");
    else expectPositionals(options, 1, "backup name (see vesmara-cli backups list) or --latest");
    std::optional<Backup> backup;
    if (options.has("--latest")) {
        auto all = listBackups(context.defaults());
        if (all.empty()) throw CommandError("there is no backup beside the settings store");
        // Taking the front as the latest relies on listBackups putting the newest first. The empty
        // check above must stay, since front() on an empty vector is undefined.
        backup = std::move(all.front());
    } else {
        backup = findBackup(context.defaults(), options.positionals[0]);
        if (!backup)
            throw CommandError("no backup is named \"" + options.positionals[0] + "\" (see vesmara-cli backups list)");
    }
    const auto text = readFileArgument(backup->path.string());
    SettingsTransfer transfer(context.defaults(), context.presets());
    const auto plan = transfer.planRestore(text);
    requireImportable(plan, backup->name());
    // Restoring goes through apply like an import, and the message below names the backup of the
    // settings it replaced. A restore can thus be undone by restoring that one.
    const auto restored = transfer.apply(plan, BackupReason::restore);
    reportKept(context, restored);
    requireStored(restored.result);
    printDiff(context, restored.diff);
    context.err() << "vesmara-cli: restored " << backup->name() << "; the settings as they were are in the backup "
                  << restored.backup.filename().string() << "\n";
    return 0;
}

} // namespace

CommandGroup exportCommands() { return {"export", kExportUsage, exportCommand}; }

CommandGroup importCommands() { return {"import", kImportUsage, importCommand}; }

// args holds what follows the group's name. The empty check must come first, because args.begin()
// + 1 is valid only when there is a first element.
CommandGroup backupsCommands() {
    return {"backups", kBackupsUsage, [](Context& context, const std::vector<std::string>& args) {
                if (args.empty()) throw UsageError("backups needs a command: list, restore");
                const std::vector<std::string> rest(args.begin() + 1, args.end());
                if (args[0] == "list") return backupsList(context, rest);
                if (args[0] == "restore") return backupsRestore(context, rest);
                throw UsageError("unknown backups command \"" + args[0] + "\"");
            }};
}

} // namespace vesmara::cli
