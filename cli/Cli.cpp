/*
 * Turns a list of arguments into one command's run, and its outcome into messages and an exit
 * code. The first word picks a command group, which receives the remaining words and the shared
 * Context with the services, the output streams and a preset store built on demand. Failures
 * travel as exceptions: the parsing and result-checking helpers throw UsageError for bad input and
 * CommandError for work that could not be done, and run turns these into exit codes 2 and 1.
 */
#include "Cli.h"

#include "Platform/Bundle.h"
#include "Presets/PresetStore.h"

#include <algorithm>
#include <cctype>

namespace vesmara::cli {

// The streams are held by reference, so they must outlive the context.
Context::Context(Services services, std::ostream& out, std::ostream& err)
    : services_(std::move(services)), out_(out), err_(err) {}

// Defined here, where PresetStore is a complete type, because destroying the context also destroys
// the store it owns.
Context::~Context() = default;

// Builds the store on first use, so a command that needs no presets never loads them. The load
// result is checked only then; later calls return the same object.
PresetStore& Context::presets() {
    if (!presets_) {
        presets_ = std::make_unique<PresetStore>(services_.defaults, services_.bundle);
        requireStored(presets_->loadResult());
    }
    return *presets_;
}

void requireStored(const platform::StoreResult& result) {
    if (!result) throw CommandError("cannot save settings: " + result.reason());
}

// Returns only when the change was accepted. Both notices are printed before the switch, since
// most of its cases throw and would otherwise hide that a copy was kept. A list of exactly
// kExtensionSiteLimit entries gives no warning.
void requireAccepted(const SettingsResult& result, Context& context, const std::string& domain) {
    using Status = SettingsResult::Status;
    if (!result.keptCopy().empty())
        context.err() << "vesmara-cli: your per-site list could not be read; a copy was kept in "
                      << result.keptCopy().string() << "\n";
    if (result.ok() && result.siteCount() > kExtensionSiteLimit)
        context.err() << "vesmara-cli: warning: the per-site list has " << result.siteCount()
                      << " entries; the browser extension applies only the first " << kExtensionSiteLimit << "\n";
    // Input the user can correct becomes a UsageError, while conflicts, missing entries and
    // storage failures become a CommandError. There is no default, so a new status needs its own
    // case or it would pass as accepted.
    switch (result.status()) {
    case Status::ok:
        return;
    case Status::emptyDomain:
        throw UsageError("the domain must not be empty");
    case Status::emptyUserAgent:
        throw UsageError("a site's user agent must not be empty");
    case Status::invalidUserAgent:
        throw UsageError(result.reason());
    case Status::invalidDomain:
        throw UsageError("\"" + escapedForDisplay(domain) + "\": " + result.reason());
    case Status::noSiteMatched:
        throw UsageError("\"" + escapedForDisplay(domain) + "\": " +
                         context.bundle().localizedString("SiteSettings.Matches.None") +
                         " (the text gives no host name for the browser to match)");
    case Status::duplicateDomain:
        throw CommandError(context.bundle().localizedString("Error.DuplicateDomain.Title") + ": " +
                           context.bundle().localizedString("Error.DuplicateDomain.Message"));
    case Status::notFound:
        throw CommandError("no site setting for \"" + escapedForDisplay(domain) + "\"");
    case Status::storageError:
        throw CommandError("cannot save settings: " + result.reason());
    }
}

namespace {
// The order here is also the order of the usage text.
std::vector<CommandGroup> commandGroups() {
    return {globalCommands(), sitesCommands(), containersCommands(), presetsCommands(), updatesCommands(),
            exportCommands(), importCommands(), backupsCommands()};
}
} // namespace

void printUsage(std::ostream& out) {
    out << "usage: vesmara-cli COMMAND ...\n\ncommands:\n";
    for (const auto& group : commandGroups()) out << group.summary;
}

// Only the two command exceptions are handled here; any other leaves this function. Usage after a
// mistake goes to the error stream, keeping normal output free of it.
int run(const std::vector<std::string>& args, Context& context) {
    try {
        if (args.empty()) throw UsageError("missing command");
        for (const auto& group : commandGroups())
            if (group.name == args[0]) return group.run(context, std::vector<std::string>(args.begin() + 1, args.end()));
        throw UsageError("unknown command \"" + args[0] + "\"");
    } catch (const UsageError& error) {
        context.err() << "vesmara-cli: " << error.what() << "\n\n";
        printUsage(context.err());
        return 2;
    } catch (const CommandError& error) {
        context.err() << "vesmara-cli: " << error.what() << "\n";
        return 1;
    }
}

// An option given as "--name=" yields an empty string, which differs from nothing for an absent
// option.
std::optional<std::string> Options::value(const std::string& name) const {
    auto it = values.find(name);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// The names in both sets include their leading dashes, because they are compared with the argument
// as typed.
Options parseOptions(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
                     const std::set<std::string>& switchOptions) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Everything after a bare "--" is positional, even words that begin with dashes.
        if (arg == "--") {
            options.positionals.insert(options.positionals.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        // A single dash does not start an option, so "-" and "-x" are positionals.
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            options.positionals.push_back(arg);
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inlineValue;
        // Splits at the first equals sign only: "--agent=a=b" gives the name "--agent" and the
        // value "a=b".
        if (auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        if (switchOptions.contains(name)) {
            if (inlineValue) throw UsageError(name + " takes no value");
            if (!options.flags.insert(name).second) throw UsageError(name + " is given twice");
        } else if (valueOptions.contains(name)) {
            std::string value;
            if (inlineValue) {
                value = *inlineValue;
            } else {
                if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
                // Takes the next word whatever it looks like, so "--x --y" gives --x the value
                // "--y". Advancing the index keeps that word from being parsed again.
                value = args[++i];
            }
            // emplace does not overwrite, so a repeated option is an error rather than the last
            // one winning.
            if (!options.values.emplace(name, value).second) throw UsageError(name + " is given twice");
        } else {
            throw UsageError("unknown option " + name);
        }
    }
    return options;
}

// Requires exactly count positionals and names the first surplus one: with count 1 and the words a
// and b, the message quotes b.
void expectPositionals(const Options& options, std::size_t count, const std::string& what) {
    if (options.positionals.size() < count) throw UsageError("missing " + what);
    if (options.positionals.size() > count) throw UsageError("unexpected argument \"" + options.positionals[count] + "\"");
}

Viewport parseViewport(const std::string& text) {
    std::string lower = text;
    // The unsigned char parameter matters because std::tolower is undefined for negative values,
    // which non-ASCII bytes can be as plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "desktop") return Viewport::desktop;
    if (lower == "tablet") return Viewport::tablet;
    if (lower == "mobile") return Viewport::mobile;
    if (lower == "none" || lower == "default") return Viewport::none;
    throw UsageError("viewport must be desktop, tablet, mobile or default, not \"" + text + "\"");
}

} // namespace vesmara::cli
