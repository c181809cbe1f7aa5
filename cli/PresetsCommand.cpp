// vesmara-cli presets ...: the preset library from the command line.

#include "Cli.h"

#include "Model/JsonCoding.h"
#include "Platform/Bundle.h"
#include "Model/UnreadableData.h"
#include "Model/UserAgentText.h"
#include "Presets/PresetStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vesmara::cli {
namespace {

// Turns the words after "presets" into reads and changes of the preset library. The group's
// function at the end picks a handler by the first word and passes it the rest; the handler parses
// its options, looks up or builds a preset and prints it or hands the change to the store.
// Handlers share the one PresetStore the context creates on first use. Changes end in
// requireSaved, directly or through requireAccepted, so a refusal leaves as an exception and a
// handler that returns at all returns 0.
const char* kUsage =
    "  presets list [--hidden] [--json]\n"
    "  presets show NAME [--json]\n"
    "  presets hide NAME\n"
    "  presets unhide NAME\n"
    "  presets add --name NAME --user-agent UA [--viewport V] [--image ICON] [--source URL]\n"
    "  presets edit NAME [--name NAME] [--user-agent UA] [--viewport V] [--image ICON] [--source URL]\n"
    "  presets remove NAME\n";

// A change of the library the store must have taken; says where stored
// data it could not read was kept when the change replaced it.
void requireSaved(Context& context, const platform::StoreResult& result) {
    // Goes first because it throws on a refused change: the note about a kept copy is only for a
    // change that went through. The note goes to the error stream and leaves the exit status at 0.
    requireStored(result);
    auto& library = context.presets();
    if (const auto& kept = library.keptCopy(); !kept.empty())
        context.err() << "vesmara-cli: " << unreadableDataName(library.keptCopyKey())
                      << " could not be read; a copy was kept in " << kept.string() << "\n";
}

// A preset's user agent goes into request headers: one line of text.
void requireOneLine(const std::string& userAgent) {
    // The message gives the name of the control character and not the text itself, so the
    // character is not sent raw to the terminal.
    if (!isOneLineText(userAgent))
        throw UsageError("a user agent is one line of text; this one holds " +
                         std::string(controlCharacterName(userAgent)));
}

// An added or edited preset the library took; what its rules refused is a
// usage error (exit 2), what the store refused a failure (exit 1).
void requireAccepted(Context& context, const PresetResult& result) {
    using Status = PresetResult::Status;
    // What reason() holds depends on the status: the control character's name for
    // invalidUserAgent, the existing preset's name for duplicateName, the store's own message for
    // storageError. Only ok gets past the switch.
    switch (result.status()) {
    case Status::ok:
        break;
    case Status::emptyName:
        throw UsageError("a preset's name must not be empty");
    case Status::emptyUserAgent:
        throw UsageError("a preset's user agent must not be empty");
    case Status::invalidUserAgent:
        throw UsageError("a user agent is one line of text; this one holds " + result.reason());
    case Status::duplicateName:
        throw UsageError("another preset is already named \"" + result.reason() +
                         "\" (names are compared without case and surrounding spaces); choose another name");
    case Status::storageError:
        // Wrapped as a failed store result again, so that a refused add or edit reads and exits
        // exactly like a refused hide or remove.
        requireStored(platform::StoreResult::failure(result.reason()));
        break;
    }
    // The change is known to be stored by now; the default result stands for that success, and the
    // call is made for its note about a kept copy.
    requireSaved(context, {});
}

// The first preset of the library with this name (built-in ones come first).
const Preset& findPreset(PresetStore& store, const std::string& name) {
    // The match is exact, letter case included, and the first one wins. The result refers into the
    // store's own list, so a caller that goes on to change the library has to copy the preset
    // first, as edit does.
    const auto& presets = store.presets();
    auto it = std::find_if(presets.begin(), presets.end(), [&](const Preset& p) { return p.name == name; });
    if (it == presets.end()) throw CommandError("no preset is named \"" + name + "\"");
    return *it;
}

void printList(Context& context, const std::vector<Preset>& presets, bool asJson) {
    if (asJson) {
        context.out() << json::encodeText(presets) << "\n";
        return;
    }
    for (const auto& preset : presets) {
        // A missing viewport and Viewport::none both print as "-", which keeps the user agent in
        // the third column for scripts that split on tabs.
        const std::string viewport = preset.viewport && *preset.viewport != Viewport::none
                                         ? std::string(rawValue(*preset.viewport))
                                         : "-";
        context.out() << preset.name << "\t" << viewport << "\t" << preset.userAgent << "\n";
    }
}

int list(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {}, {"--hidden", "--json"});
    expectPositionals(options, 0, "");
    auto& store = context.presets();
    std::vector<Preset> shown;
    if (options.has("--hidden")) {
        // Walks the built-in presets rather than the hidden names, so the output has the library's
        // order and a hidden name that no built-in preset bears is left out.
        for (const auto& preset : store.builtInPresets())
            if (store.hiddenPresetNames().contains(preset.name)) shown.push_back(preset);
    } else {
        // Visible built-in presets, then custom ones: the same menu choice() searches, so a name
        // listed here is one that --preset finds.
        shown = store.visibleBuiltInPresets();
        auto custom = store.customPresets();
        shown.insert(shown.end(), custom.begin(), custom.end());
    }
    printList(context, shown, options.has("--json"));
    return 0;
}

// Everything the preset's detail screen shows: its name, viewport, user
// agent and references (in full: the screen shows only their hosts), with
// where it comes from and whether it is hidden.
int show(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {}, {"--json"});
    expectPositionals(options, 1, "preset name");
    auto& store = context.presets();
    const Preset& preset = findPreset(store, options.positionals[0]);
    const auto& bundle = context.bundle();
    const auto references = allSources(preset);
    const bool hasViewport = preset.viewport && *preset.viewport != Viewport::none;
    // Hiding is recorded by name only. Without the isBuiltIn test, a custom preset that shares its
    // name with a hidden built-in one would be reported as hidden.
    const bool hidden = preset.isBuiltIn && store.hiddenPresetNames().contains(preset.name);
    if (options.has("--json")) {
        // Holds the user agent twice: as stored, placeholders included, and filled in the way
        // choice() does when the preset is picked.
        nlohmann::json shown = {
            {"id", preset.id.text()},
            {"name", preset.name},
            {"displayName", displayName(preset, bundle)},
            {"imageName", preset.imageName},
            {"userAgent", preset.userAgent},
            {"filledUserAgent", fillPlaceholders(preset.userAgent)},
            {"references", references},
            {"isBuiltIn", preset.isBuiltIn},
            {"isHidden", hidden},
        };
        // The key is left out when no viewport is set, so readers of the JSON must test for its
        // presence and not for null.
        if (hasViewport) shown["viewport"] = std::string(rawValue(*preset.viewport));
        context.out() << json::toText(shown) << "\n";
        return 0;
    }
    context.out() << "Name: " << displayName(preset, bundle) << "\n";
    if (hasViewport) context.out() << "Viewport: " << localizedName(*preset.viewport, bundle) << "\n";
    context.out() << "User agent: "
                  << (preset.userAgent.empty() ? bundle.localizedString("Presets.Detail.Default") : preset.userAgent)
                  << "\n";
    context.out() << "Kind: " << (preset.isBuiltIn ? (hidden ? "built-in, hidden" : "built-in") : "custom") << "\n";
    if (!references.empty()) {
        context.out() << "References:\n";
        for (std::size_t i = 0; i < references.size(); ++i)
            context.out() << "  " << i + 1 << ". " << references[i] << "\n";
    }
    return 0;
}

int hide(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {}, {});
    expectPositionals(options, 1, "preset name");
    const auto& name = options.positionals[0];
    auto& store = context.presets();
    // Kept in a local list so that the iterator stays valid while hidePreset changes the store.
    // Custom presets are not searched: they can be removed, not hidden.
    const auto builtIn = store.builtInPresets();
    auto it = std::find_if(builtIn.begin(), builtIn.end(), [&](const Preset& p) { return p.name == name; });
    if (it == builtIn.end()) throw CommandError("no built-in preset is named \"" + name + "\"");
    requireSaved(context, store.hidePreset(*it));
    return 0;
}

int unhide(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {}, {});
    expectPositionals(options, 1, "preset name");
    const auto& name = options.positionals[0];
    auto& store = context.presets();
    // Only the hidden names are consulted, not the built-in presets, so a name still recorded as
    // hidden is enough.
    if (!store.hiddenPresetNames().contains(name)) throw CommandError("no hidden preset is named \"" + name + "\"");
    requireSaved(context, store.unhidePreset(name));
    return 0;
}

int add(Context& context, const std::vector<std::string>& args) {
    auto options =
        parseOptions(args, {"--name", "--user-agent", "--viewport", "--image", "--source"}, {});
    expectPositionals(options, 0, "");
    auto name = options.value("--name");
    auto userAgent = options.value("--user-agent");
    // Every check of the command line comes before context.presets() below, so a usage error found
    // here ends the command before the library is created, and nothing is written. An empty user
    // agent passes the test for a missing one and is left to addPreset's rules.
    if (userAgent) requireOneLine(*userAgent);
    if (!name || name->empty()) throw UsageError("presets add needs --name with a non-empty name");
    if (!userAgent) throw UsageError("presets add needs --user-agent");
    Preset preset;
    preset.name = *name;
    preset.userAgent = *userAgent;
    preset.imageName = options.value("--image").value_or("Safari");
    if (auto viewport = options.value("--viewport")) preset.viewport = optionalViewport(parseViewport(*viewport));
    // An empty --source counts as none given, in line with edit, where it clears the address.
    if (auto source = options.value("--source"); source && !source->empty()) preset.source = *source;
    requireAccepted(context, context.presets().addPreset(std::move(preset)));
    return 0;
}

int edit(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {"--name", "--user-agent", "--viewport", "--image", "--source"}, {});
    expectPositionals(options, 1, "preset name");
    auto& store = context.presets();
    // A copy, so the library stays as it was if a later option is refused. It keeps the preset's
    // id, which matters on a rename: the new name alone could not tell updatePreset which entry is
    // meant.
    Preset preset = findPreset(store, options.positionals[0]);
    if (auto name = options.value("--name")) {
        if (name->empty()) throw UsageError("--name must not be empty");
        preset.name = *name;
    }
    if (auto userAgent = options.value("--user-agent")) {
        requireOneLine(*userAgent);
        preset.userAgent = *userAgent;
    }
    if (auto image = options.value("--image")) preset.imageName = *image;
    if (auto viewport = options.value("--viewport")) preset.viewport = optionalViewport(parseViewport(*viewport));
    // The preset's own reference address; the further ones (`sources`) stay
    // as they are. An empty text removes it.
    if (auto source = options.value("--source"))
        preset.source = source->empty() ? std::nullopt : std::optional<std::string>(*source);
    requireAccepted(context, store.updatePreset(preset));
    return 0;
}

int remove(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {}, {});
    expectPositionals(options, 1, "preset name");
    const auto& name = options.positionals[0];
    auto& store = context.presets();
    // Custom presets are searched first, so where a built-in one has the same name, the custom one
    // is removed. The built-in list is read only to choose the more helpful error.
    const auto custom = store.customPresets();
    auto it = std::find_if(custom.begin(), custom.end(), [&](const Preset& p) { return p.name == name; });
    if (it == custom.end()) {
        const auto builtIn = store.builtInPresets();
        if (std::any_of(builtIn.begin(), builtIn.end(), [&](const Preset& p) { return p.name == name; }))
            throw CommandError("\"" + name + "\" is a built-in preset: hide it instead");
        throw CommandError("no custom preset is named \"" + name + "\"");
    }
    // Removal goes by id, not by name, so just the preset found above is meant.
    requireSaved(context, store.removeCustomPresets({it->id}));
    return 0;
}

} // namespace

CommandGroup presetsCommands() {
    return {"presets", kUsage, [](Context& context, const std::vector<std::string>& args) {
                // Must precede the code below, which reads args[0] and starts the rest at the
                // second word. For "presets hide X", args is {"hide", "X"} and the handler gets
                // {"X"}.
                if (args.empty())
                    throw UsageError("presets needs a command: list, show, hide, unhide, add, edit or remove");
                const std::vector<std::string> rest(args.begin() + 1, args.end());
                const auto& command = args[0];
                if (command == "list") return list(context, rest);
                if (command == "show") return show(context, rest);
                if (command == "hide") return hide(context, rest);
                if (command == "unhide") return unhide(context, rest);
                if (command == "add") return add(context, rest);
                if (command == "edit") return edit(context, rest);
                if (command == "remove") return remove(context, rest);
                throw UsageError("unknown presets command \"" + command + "\"");
            }};
}

} // namespace vesmara::cli
