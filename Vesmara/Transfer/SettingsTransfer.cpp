/*
 * Turns the stored user data into settings-file text, and carries such text back into the store in
 * two stages. Planning decodes the text, checks it, combines it with what is stored and compares
 * the two, handing back problems or a diff. Applying takes a backup, then combines again inside
 * one transaction, against the values stored at that moment, and writes the parts the file is
 * responsible for. The rows captured at the start of that transaction are what undo puts back.
 * Planning and applying share one combining function, so a new rule for merging belongs there and
 * not in either caller.
 */
#include "SettingsTransfer.h"

#include "Model/StoreKeys.h"
#include "Model/UnreadableData.h"
#include "Presets/PresetStore.h"
#include "Settings/ContainerList.h"
#include "Settings/SiteList.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

namespace vesmara {
namespace {

using Kind = SettingsChange::Kind;
using Part = SettingsChange::Part;

// No viewport becomes the empty string, so viewports can be compared and shown as plain text
// without testing for absence each time.
std::string viewportText(const std::optional<Viewport>& viewport) {
    return viewport ? std::string(rawValue(*viewport)) : std::string();
}

// The id is left out on purpose of the comparison: a merge keeps the stored preset's id and drops
// the file's, so a difference in id alone must not show up as a change.
bool samePreset(const Preset& a, const Preset& b) {
    return a.name == b.name && a.imageName == b.imageName && a.userAgent == b.userAgent && a.source == b.source &&
           a.sources == b.sources && viewportText(a.viewport) == viewportText(b.viewport);
}

// Where a site entry is matched: the site it names, or for one that names
// none, its text.
std::string siteMatchKey(const std::string& domain) {
    // The \x01 in front keeps raw text apart from real site keys. A domain that names no site
    // therefore matches an entry with exactly the same text, and not a site whose key happens to
    // read alike.
    auto key = siteKey(domain);
    return key.empty() ? "\x01" + domain : key;
}

// Sets a foreign value aside before the caller overwrites its key. It does nothing once `result`
// has failed, and a failed copy becomes the new `result`, so the caller has to test `result` again
// before it writes.
void keepForeign(platform::KeyValueStore& store, std::string_view key, std::vector<std::filesystem::path>& kept,
                 platform::StoreResult& result) {
    if (!result) return;
    const auto stored = readStoredText(store, key);
    if (!stored.text || !stored.foreign) return;
    auto copy = keepUnreadableCopy(store, key, *stored.text);
    if (!copy.result) result = copy.result;
    else kept.push_back(std::move(copy.path));
}

} // namespace

std::size_t SettingsDiff::count(SettingsChange::Part part, SettingsChange::Kind kind) const {
    return static_cast<std::size_t>(
        std::count_if(changes.begin(), changes.end(), [&](const auto& c) { return c.part == part && c.kind == kind; }));
}

// In the list sections an absent part counts as an empty one, so going from no list to an empty
// list gives no change. Within a section the added and changed entries come first, in the order of
// `after`, and the removed ones follow in the order of `before`.
SettingsDiff diffUserData(const UserData& before, const UserData& after) {
    SettingsDiff diff;
    auto& changes = diff.changes;
    // Unlike the lists, a single value tells absent from empty: going from absent to "" is
    // recorded as added, with both texts empty, and going from "" to absent as removed.
    auto global = [&](const char* name, const std::optional<std::string>& a, const std::optional<std::string>& b) {
        if (a == b) return;
        const Kind kind = !a ? Kind::added : !b ? Kind::removed : Kind::changed;
        changes.push_back({kind, Part::global, name, a.value_or(""), b.value_or("")});
    };
    // An absent value stays absent and does not become "off", so switching from no stored choice
    // to an explicit off still counts as an addition.
    auto onOff = [](const std::optional<bool>& value) {
        return value ? std::optional<std::string>(*value ? "on" : "off") : std::nullopt;
    };
    global("userAgent", before.userAgent, after.userAgent);
    global("viewport", before.viewport, after.viewport);
    global("autoRefresh", onOff(before.autoRefresh), onOff(after.autoRefresh));

    // Sites, matched by the site they name (the first unmatched entry of it).
    {
        // A named empty list lets the references below bind directly to either operand of the
        // conditional. With a temporary in its place the conditional would copy the whole stored
        // list.
        static const std::vector<SiteSetting> none;
        const auto& a = before.sites ? *before.sites : none;
        const auto& b = after.sites ? *after.sites : none;
        // Positions are queued per key so that repeated entries pair up one to one, in order. With
        // the same site at positions 0 and 3 before and once after, the new entry is paired with
        // 0, and 3 is reported as removed.
        std::map<std::string, std::deque<std::size_t>> byKey;
        for (std::size_t i = 0; i < a.size(); ++i) byKey[siteMatchKey(a[i].domain)].push_back(i);
        std::vector<bool> matched(a.size(), false);
        for (const auto& site : b) {
            // Looking up an unknown key inserts an empty queue, so a site that was never there and
            // one whose old entries are all used up both arrive at the "added" branch.
            auto& candidates = byKey[siteMatchKey(site.domain)];
            if (candidates.empty()) {
                changes.push_back({Kind::added, Part::site, site.domain, "", site.userAgent, "", viewportText(site.viewport),
                                   false, site.own});
                continue;
            }
            const auto& old = a[candidates.front()];
            matched[candidates.front()] = true;
            candidates.pop_front();
            // The domain text is compared although the keys already match: two spellings of one
            // site pair up, and the new spelling is then reported as a change.
            if (old.domain != site.domain || old.userAgent != site.userAgent ||
                viewportText(old.viewport) != viewportText(site.viewport) || old.own != site.own)
                changes.push_back({Kind::changed, Part::site, site.domain, old.userAgent, site.userAgent,
                                   viewportText(old.viewport), viewportText(site.viewport), old.own, site.own});
        }
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!matched[i])
                changes.push_back({Kind::removed, Part::site, a[i].domain, a[i].userAgent, "", viewportText(a[i].viewport), "",
                                   a[i].own, false});
    }

    // Containers, matched by name (the first unmatched entry of it).
    {
        static const std::vector<ContainerSetting> none;
        const auto& a = before.containers ? *before.containers : none;
        const auto& b = after.containers ? *after.containers : none;
        std::map<std::string, std::deque<std::size_t>, std::less<>> byName;
        // The name key serves only to pair entries. The changes carry the name as written in the
        // entry itself.
        for (std::size_t i = 0; i < a.size(); ++i) byName[std::string(containerNameKey(a[i].name))].push_back(i);
        std::vector<bool> matched(a.size(), false);
        for (const auto& container : b) {
            auto& candidates = byName[std::string(containerNameKey(container.name))];
            if (candidates.empty()) {
                changes.push_back({Kind::added, Part::container, container.name, "", container.userAgent, "",
                                   viewportText(container.viewport), false, container.own});
                continue;
            }
            const auto& old = a[candidates.front()];
            matched[candidates.front()] = true;
            candidates.pop_front();
            if (!(old == container))
                changes.push_back({Kind::changed, Part::container, container.name, old.userAgent, container.userAgent,
                                   viewportText(old.viewport), viewportText(container.viewport), old.own, container.own});
        }
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!matched[i])
                changes.push_back({Kind::removed, Part::container, a[i].name, a[i].userAgent, "",
                                   viewportText(a[i].viewport), "", a[i].own, false});
    }

    // Custom presets, matched by name.
    {
        static const std::vector<Preset> none;
        const auto& a = before.presets.custom ? *before.presets.custom : none;
        const auto& b = after.presets.custom ? *after.presets.custom : none;
        // Pairing ignores the id, so a rename reads as two changes: "Work" becoming "Office" gives
        // an added "Office" and a removed "Work", even when the id stayed the same.
        std::map<std::string, std::deque<std::size_t>> byName;
        for (std::size_t i = 0; i < a.size(); ++i) byName[presetNameKey(a[i].name)].push_back(i);
        std::vector<bool> matched(a.size(), false);
        for (const auto& preset : b) {
            auto& candidates = byName[presetNameKey(preset.name)];
            if (candidates.empty()) {
                changes.push_back({Kind::added, Part::customPreset, preset.name, "", preset.userAgent, "",
                                   viewportText(preset.viewport)});
                continue;
            }
            const auto& old = a[candidates.front()];
            matched[candidates.front()] = true;
            candidates.pop_front();
            if (!samePreset(old, preset))
                changes.push_back({Kind::changed, Part::customPreset, preset.name, old.userAgent, preset.userAgent,
                                   viewportText(old.viewport), viewportText(preset.viewport)});
        }
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!matched[i])
                changes.push_back({Kind::removed, Part::customPreset, a[i].name, a[i].userAgent, "",
                                   viewportText(a[i].viewport), ""});
    }

    // Edits of built-in presets, by id.
    {
        static const json::PresetMap none;
        const auto& a = before.presets.builtInEdits ? *before.presets.builtInEdits : none;
        const auto& b = after.presets.builtInEdits ? *after.presets.builtInEdits : none;
        for (const auto& [id, preset] : b) {
            // With the id as the key, an edit that renames a built-in preset is one change, listed
            // under the new name, and not a removal with an addition.
            const auto old = a.find(id);
            if (old == a.end())
                changes.push_back({Kind::added, Part::builtInEdit, preset.name, "", preset.userAgent, "",
                                   viewportText(preset.viewport)});
            else if (!samePreset(old->second, preset))
                changes.push_back({Kind::changed, Part::builtInEdit, preset.name, old->second.userAgent, preset.userAgent,
                                   viewportText(old->second.viewport), viewportText(preset.viewport)});
        }
        for (const auto& [id, preset] : a)
            if (!b.contains(id))
                changes.push_back({Kind::removed, Part::builtInEdit, preset.name, preset.userAgent, "",
                                   viewportText(preset.viewport), ""});
    }

    // Hidden presets: newly hidden, then shown again.
    {
        static const std::vector<std::string> none;
        const auto& a = before.presets.hidden ? *before.presets.hidden : none;
        const auto& b = after.presets.hidden ? *after.presets.hidden : none;
        // As sets, repeated names collapse and the order of the list does not matter. The changes
        // come out sorted by name.
        const std::set<std::string> was(a.begin(), a.end()), is(b.begin(), b.end());
        for (const auto& name : is)
            if (!was.contains(name)) changes.push_back({Kind::added, Part::hiddenPreset, name});
        for (const auto& name : was)
            if (!is.contains(name)) changes.push_back({Kind::removed, Part::hiddenPreset, name});
    }

    // Accepted updates, by name.
    {
        static const json::StringMap none;
        const auto& a = before.presets.acceptedUpdates ? *before.presets.acceptedUpdates : none;
        const auto& b = after.presets.acceptedUpdates ? *after.presets.acceptedUpdates : none;
        for (const auto& [name, userAgent] : b) {
            const auto old = a.find(name);
            if (old == a.end()) changes.push_back({Kind::added, Part::acceptedUpdate, name, "", userAgent});
            else if (old->second != userAgent)
                changes.push_back({Kind::changed, Part::acceptedUpdate, name, old->second, userAgent});
        }
        for (const auto& [name, userAgent] : a)
            if (!b.contains(name)) changes.push_back({Kind::removed, Part::acceptedUpdate, name, userAgent, ""});
    }
    return diff;
}

// Takes the rows raw, not decoded, so that undo can also bring back values that do not read. A key
// that is not there is recorded with an empty row, which tells undo to remove it. The extension's
// list is derived and not among the user data keys, so it is added by hand.
StoredRows storedRows(const platform::KeyValueStore& store) {
    StoredRows rows;
    store.readTogether([&] {
        for (auto key : userDataKeys()) rows.rows.emplace_back(std::string(key), store.stored(key));
        rows.rows.emplace_back(std::string(keys::extensionPresets), store.stored(keys::extensionPresets));
    });
    return rows;
}

std::string ImportPlan::problemText() const {
    std::string text;
    for (const auto& problem : problems) text += problem.message() + "\n";
    // The kept problems are capped while the count is not. With 20 kept and a count of 23, the
    // last line says that 3 more were found.
    if (problemCount > problems.size())
        text += "(and " + std::to_string(problemCount - problems.size()) + " more problems)\n";
    return text;
}

SettingsTransfer::SettingsTransfer(platform::KeyValueStore& store, PresetStore& presets)
    : store_(store), presets_(presets) {}

// Keys that do not read are missing from the text, so they are returned next to it for the caller
// to report. Without them an export would look complete when it is not.
SettingsTransfer::Export SettingsTransfer::exportText() const {
    auto stored = readUserData(store_);
    return {encodeSettingsFile(stored.data), std::move(stored.unreadable)};
}

// An existing file at `path` is replaced, since the writer is called with its default. The
// unreadable keys come back whether or not the write succeeded.
SettingsTransfer::ExportResult SettingsTransfer::exportToFile(const std::filesystem::path& path) const {
    auto exported = exportText();
    return {writePrivateFileAtomically(path, exported.text).result, std::move(exported.unreadable)};
}

ImportPlan SettingsTransfer::plan(std::string_view text, ImportMode mode) { return planFrom(text, mode, false); }

// A restore always replaces and skips the rules for stored data. What was stored when the backup
// was taken has to go back even if it breaks a rule that an ordinary import must meet.
ImportPlan SettingsTransfer::planRestore(std::string_view text) { return planFrom(text, ImportMode::replace, true); }

// The diff and the file are filled in last. Each early return leaves both unset and hands back
// just the problems found so far.
ImportPlan SettingsTransfer::planFrom(std::string_view text, ImportMode mode, bool fromBackup) {
    ImportPlan plan;
    plan.mode = mode;
    plan.fromBackup = fromBackup;
    auto decoded = decodeSettingsFile(text, {.storedRules = !fromBackup});
    plan.problems = std::move(decoded.problems);
    plan.problemCount = decoded.problemCount;
    if (!decoded.data) return plan;
    auto file = std::move(*decoded.data);
    // Trimming comes before combining and checking, so the name that is checked, the one shown in
    // the diff and the one stored are the same text.
    if (!fromBackup) {
        // Names are stored trimmed, as the library stores them.
        if (file.presets.custom)
            for (auto& preset : *file.presets.custom) preset.name = trimmedPresetName(preset.name);
        if (file.presets.builtInEdits)
            for (auto& [id, preset] : *file.presets.builtInEdits) preset.name = trimmedPresetName(preset.name);
    }
    // This reading serves the preview. Applying reads the store afresh, so the plan's diff
    // describes the moment of planning.
    const auto before = readUserData(store_).data;
    auto after = combined(before, file, mode);
    if (!fromBackup) {
        // This needs `after` as well as the file, because an import can rename built-in presets
        // and thereby free or take a name that a custom preset uses.
        checkPresetRules(plan, file, after);
        // Merged, the container list may not outgrow the list's rules
        // (what the store held breaking them aside).
        if (file.containers && mode == ImportMode::merge)
            for (const auto& problem :
                 checkContainerList(*after.containers, before.containers.value_or(std::vector<ContainerSetting>{}))) {
                if (plan.problems.size() < kMaxReportedProblems)
                    plan.problems.push_back({"containers", problem.index, problem.name, {},
                                             problem.reason + " once merged with the stored entries"});
                // Counted outside the cap, so the total stays right when the problem itself is no
                // longer kept.
                ++plan.problemCount;
            }
        if (plan.problemCount > 0) return plan;
    }
    plan.diff = diffUserData(before, after);
    plan.file = std::move(file);
    return plan;
}

void SettingsTransfer::checkPresetRules(ImportPlan& plan, const UserData& data, const UserData& after) {
    auto add = [&](std::string section, std::size_t entry, std::string name, std::string field, std::string reason) {
        if (plan.problems.size() < kMaxReportedProblems)
            plan.problems.push_back({std::move(section), entry, std::move(name), std::move(field), std::move(reason)});
        ++plan.problemCount;
    };
    // The file's custom presets are judged against the built-in presets as
    // the import would leave them.
    const auto builtIn = presets_.builtInPresetsWith(after.presets.builtInEdits, after.presets.acceptedUpdates);
    // The built-in presets without any edit or accepted update, needed to tell which of them ship
    // without a user agent. The list above cannot answer that, since the import's own edits are
    // already in it.
    const auto shipped = presets_.builtInPresetsWith(std::nullopt, std::nullopt);
    if (data.presets.builtInEdits) {
        std::size_t i = 0;
        for (const auto& [id, edit] : *data.presets.builtInEdits) {
            if (presetNameKey(edit.name).empty())
                add("presets.builtInEdits", i, id, "name", "a preset's name must not be empty");
            if (edit.userAgent.empty()) {
                // An id that matches no shipped preset passes this check, because there is nothing
                // to compare the empty user agent with.
                const auto ships = std::find_if(shipped.begin(), shipped.end(),
                                                [&](const Preset& p) { return p.id.text() == id; });
                if (ships != shipped.end() && !ships->userAgent.empty())
                    add("presets.builtInEdits", i, edit.name, "userAgent",
                        "the user agent must not be empty (only a preset that ships without one may be left without)");
            }
            ++i;
        }
    }
    if (!data.presets.custom) return;
    std::map<std::string, std::string> builtInNames;
    // The map leads from the compared key to the name as displayed, so that the message can quote
    // the preset the way the user sees it.
    for (const auto& preset : builtIn) builtInNames.emplace(presetNameKey(preset.name), preset.name);
    std::map<std::string, std::size_t> seen;
    const auto& custom = *data.presets.custom;
    for (std::size_t i = 0; i < custom.size(); ++i) {
        const auto key = presetNameKey(custom[i].name);
        if (key.empty()) {
            add("presets.custom", i, {}, "name", "a preset's name must not be empty");
            // An empty key is not looked up or remembered. Several nameless presets each get this
            // one problem and are not also called duplicates of each other.
            continue;
        }
        if (auto clash = builtInNames.find(key); clash != builtInNames.end()) {
            add("presets.custom", i, custom[i].name, "name",
                "a built-in preset is named \"" + clash->second + "\" (names are compared without case and surrounding "
                                                                  "spaces)");
            // A clashing entry is not entered in `seen`, so two custom presets with a built-in
            // preset's name give two clashes and no duplicate.
            continue;
        }
        // When the key is taken, emplace changes nothing and returns the earlier entry. Positions
        // count from 0 and the message from 1: if entries 0 and 2 are both "Work", the problem
        // belongs to position 2 and says that entry 1 has the same name. A third one would name
        // entry 1 too.
        if (auto [at, inserted] = seen.emplace(key, i); !inserted)
            add("presets.custom", i, custom[i].name, "name",
                "entry " + std::to_string(at->second + 1) + " has the same name (names are compared without case and "
                                                            "surrounding spaces)");
    }
}

// Works out the user data as the import would leave it, without touching the store. Replacing
// takes the file as it is. Merging starts from `before` and changes just the parts the file gives,
// so a part absent from both stays absent.
UserData SettingsTransfer::combined(const UserData& before, const UserData& file, ImportMode mode) const {
    if (mode == ImportMode::replace) {
        UserData after = file;
        // Applies when the file leaves the hidden list out. An empty list in the file is a choice
        // of its own, nothing hidden, and is kept.
        if (!after.presets.hidden) after.presets.hidden = presets_.defaultHiddenPresetNames();
        return after;
    }
    UserData after = before;
    // What counts is that the value is present, not that it has text: an empty user agent in the
    // file overwrites the stored one.
    if (file.userAgent) after.userAgent = file.userAgent;
    if (file.viewport) after.viewport = file.viewport;
    if (file.autoRefresh) after.autoRefresh = file.autoRefresh;
    if (file.sites) {
        auto sites = before.sites.value_or(std::vector<SiteSetting>{});
        std::map<std::string, std::size_t> firstOfSite;
        // Walking backwards lets the lowest position win. For stored sites A, B, A the map first
        // gets A at 2, then B at 1, then A at 0, so the file's A replaces the first one and the
        // second stays. The diff pairs the first one too. The loop also ends properly for an empty
        // list, as the test comes before the decrement.
        for (std::size_t i = sites.size(); i-- > 0;) firstOfSite[siteMatchKey(sites[i].domain)] = i;
        for (const auto& site : *file.sites) {
            const auto key = siteMatchKey(site.domain);
            if (auto at = firstOfSite.find(key); at != firstOfSite.end()) {
                sites[at->second] = site;
            } else {
                // The size before the push is the position the new entry will get. Recording it
                // makes a later entry of the file for the same site replace this one and not add
                // another.
                firstOfSite.emplace(key, sites.size());
                sites.push_back(site);
            }
        }
        after.sites = std::move(sites);
    }
    if (file.containers) {
        // As the container service sets an entry: in place, keeping the
        // colour the browser last told when the file gives none.
        auto containers = before.containers.value_or(std::vector<ContainerSetting>{});
        std::map<std::string, std::size_t, std::less<>> firstOfName;
        for (std::size_t i = containers.size(); i-- > 0;) firstOfName[std::string(containerNameKey(containers[i].name))] = i;
        for (const auto& container : *file.containers) {
            const auto key = std::string(containerNameKey(container.name));
            if (auto at = firstOfName.find(key); at != firstOfName.end()) {
                auto& stored = containers[at->second];
                // The colour is copied out before the next line overwrites the stored entry. A
                // reference would by then read the file's empty colour.
                const std::string color = container.color.empty() ? stored.color : container.color;
                stored = container;
                stored.color = color;
            } else {
                firstOfName.emplace(key, containers.size());
                containers.push_back(container);
            }
        }
        after.containers = std::move(containers);
    }
    const auto& library = file.presets;
    if (library.custom) {
        auto custom = before.presets.custom.value_or(std::vector<Preset>{});
        std::map<std::string, std::size_t> byName;
        std::set<Uuid> ids;
        for (std::size_t i = custom.size(); i-- > 0;) byName[presetNameKey(custom[i].name)] = i;
        for (const auto& preset : custom) ids.insert(preset.id);
        for (const auto& preset : *library.custom) {
            const auto key = presetNameKey(preset.name);
            if (auto at = byName.find(key); at != byName.end()) {
                // The stored preset, changed: it keeps its identity.
                const Uuid id = custom[at->second].id;
                // The assignment overwrites the id as well, which is why it was saved first and is
                // put back on the next line.
                custom[at->second] = preset;
                custom[at->second].id = id;
                continue;
            }
            // A new preset keeps the file's id unless a preset in the list already has it, in
            // which case random ids are drawn until one is free. The insert also reserves the id,
            // so later presets from the file cannot take it.
            Preset added = preset;
            while (!ids.insert(added.id).second) added.id = Uuid::random();
            byName.emplace(key, custom.size());
            custom.push_back(std::move(added));
        }
        after.presets.custom = std::move(custom);
    }
    if (library.hidden) {
        // Merging joins both lists, so it can hide more presets but never shows one again. The set
        // removes repeats and leaves the names sorted.
        std::set<std::string> hidden(library.hidden->begin(), library.hidden->end());
        if (before.presets.hidden) hidden.insert(before.presets.hidden->begin(), before.presets.hidden->end());
        after.presets.hidden = std::vector<std::string>(hidden.begin(), hidden.end());
    }
    if (library.builtInEdits) {
        // An edit from the file replaces the stored edit of that id as a whole, not member by
        // member. Edits of other ids stay.
        auto edits = before.presets.builtInEdits.value_or(json::PresetMap{});
        for (const auto& [id, preset] : *library.builtInEdits) edits.insert_or_assign(id, preset);
        after.presets.builtInEdits = std::move(edits);
    }
    if (library.acceptedUpdates) {
        auto updates = before.presets.acceptedUpdates.value_or(json::StringMap{});
        for (const auto& [name, userAgent] : *library.acceptedUpdates) updates.insert_or_assign(name, userAgent);
        after.presets.acceptedUpdates = std::move(updates);
    }
    return after;
}

// The order matters: the backup comes before the transaction, and the flush and the refresh come
// after it has succeeded. The outcome keeps the backup's path even if the transaction then fails.
ImportResult SettingsTransfer::apply(const ImportPlan& plan, BackupReason reason) {
    ImportResult outcome;
    if (!plan.ok()) {
        outcome.result = platform::StoreResult::failure("the file cannot be imported");
        return outcome;
    }
    // Reading the file out of the plan relies on the ok() test above.
    const UserData& file = *plan.file;
    const bool replace = plan.mode == ImportMode::replace;
    auto backup = takeBackup(store_, reason);
    if (!backup.result) {
        outcome.result =
            platform::StoreResult::failure("nothing was imported, since no backup could be made first: " + backup.result.reason());
        return outcome;
    }
    outcome.backup = backup.path;
    outcome.result = store_.transaction([&](platform::KeyValueStore& store) -> platform::StoreResult {
        // Emptied at the start of the body, so that running the body again would not list the same
        // copies twice.
        outcome.keptCopies.clear();
        // Captured ahead of the first write and inside the transaction, so undo returns to exactly
        // what this import found, including anything written after the plan was made.
        outcome.before = storedRows(store);
        const auto before = readUserData(store).data;
        const auto after = combined(before, file, plan.mode);
        platform::StoreResult result;
        auto& kept = outcome.keptCopies;
        // Each value the file gives (and, replacing, each it leaves out).
        auto text = [&](std::string_view key, bool given, const std::optional<std::string>& value) {
            // Merging skips a value the file does not give. Replacing goes on without a value, and
            // the key is then removed. An earlier failure turns the remaining calls into no-ops.
            if (!result || (!given && !replace)) return;
            keepForeign(store, key, kept, result);
            if (!result) return;
            result = value ? store.setString(*value, key) : store.remove(key);
        };
        text(keys::userAgent, file.userAgent.has_value(), after.userAgent);
        text(keys::globalViewport, file.viewport.has_value(), after.viewport);
        if (result && (file.autoRefresh || replace)) {
            // Both types count as a proper on/off value. Anything else, such as text, is copied
            // aside before the key is overwritten.
            if (const auto stored = store.stored(keys::autoRefreshEnabled);
                stored && stored->type != "bool" && stored->type != "integer") {
                auto copy = keepUnreadableCopy(store, keys::autoRefreshEnabled, stored->text);
                if (!copy.result) return copy.result;
                kept.push_back(std::move(copy.path));
            }
            result = after.autoRefresh ? store.setBool(*after.autoRefresh, keys::autoRefreshEnabled)
                                       : store.remove(keys::autoRefreshEnabled);
        }
        if (result && (file.sites || replace)) {
            const auto stored = readStoredText(store, keys::siteSettings);
            // Text that does not decode is missing from `before`, so a merged list contains
            // nothing of it. The copy has to be made before the write below replaces it.
            if (stored.text && (stored.foreign || !decodeSiteList(*stored.text))) {
                auto copy = keepUnreadableCopy(store, keys::siteSettings, *stored.text);
                if (!copy.result) return copy.result;
                kept.push_back(std::move(copy.path));
            }
            // The key is removed only when replacing with a file that has no sites, since a merge
            // gets here just when the file gives them. An empty list is written as a list, which
            // keeps it distinct from an absent one.
            result = after.sites ? store.setString(encodeSiteList(*after.sites), keys::siteSettings)
                                 : store.remove(keys::siteSettings);
        }
        if (result && (file.containers || replace)) {
            const auto stored = readStoredText(store, keys::containerSettings);
            // As with the sites, a value that cannot be merged is copied before it is lost, and a
            // failed copy ends the body with the key unwritten.
            if (stored.text && (stored.foreign || !decodeContainerList(*stored.text))) {
                auto copy = keepUnreadableCopy(store, keys::containerSettings, *stored.text);
                if (!copy.result) return copy.result;
                kept.push_back(std::move(copy.path));
            }
            result = after.containers ? store.setString(encodeContainerList(*after.containers), keys::containerSettings)
                                      : store.remove(keys::containerSettings);
        }
        // Catches a failure of any step above, as each block passes `result` on without returning.
        if (!result) return result;
        // The library: what the file gives (merged), and with replace the
        // parts it leaves out go.
        PresetLibraryData library;
        if (file.presets.custom || replace) library.custom = after.presets.custom;
        // When replacing, this part is always set, because combining fills in the default hidden
        // names.
        if (file.presets.hidden || replace) library.hidden = after.presets.hidden;
        if (file.presets.builtInEdits || replace) library.builtInEdits = after.presets.builtInEdits;
        if (file.presets.acceptedUpdates || replace) library.acceptedUpdates = after.presets.acceptedUpdates;
        if (auto written = presets_.writeLibrary(store, library, replace, kept); !written) return written;
        // Compared with the values read in this transaction, so it reports what the import really
        // changed even where the plan's preview has gone stale.
        outcome.diff = diffUserData(before, after);
        // Raised in the same transaction as the data, and last, so its own failure also fails the
        // import.
        return store.setBool(true, keys::shouldExtensionUpdate);
    });
    if (!outcome.result) {
        // After a failure the outcome must not claim changes or copies. The captured rows and the
        // backup's path are left in it.
        outcome.keptCopies.clear();
        outcome.diff = {};
        return outcome;
    }
    // The transaction has already succeeded here, so a failed flush is reported without clearing
    // the diff, and the presets are refreshed either way.
    if (auto synced = store_.synchronize(); !synced) outcome.result = synced;
    presets_.refresh();
    return outcome;
}

// Puts the rows back as they were stored, without decoding them. The update flag is not among the
// rows and is raised anew, since the data has changed once more.
platform::StoreResult SettingsTransfer::undo(const StoredRows& before) {
    auto result = store_.transaction([&](platform::KeyValueStore& store) -> platform::StoreResult {
        for (const auto& [key, row] : before.rows) {
            auto written = row ? store.restore(key, *row) : store.remove(key);
            if (!written) return written;
        }
        return store.setBool(true, keys::shouldExtensionUpdate);
    });
    // A failed transaction returns before the flush and the refresh. Past this point the refresh
    // runs even if the flush fails.
    if (!result) return result;
    result = store_.synchronize();
    presets_.refresh();
    return result;
}

} // namespace vesmara
