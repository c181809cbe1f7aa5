// vesmara-cli global ... and sites ...: the Settings tab from the command
// line, with the app's rules (every change raises the extension's update
// flag, duplicate domains are refused, the list keeps its order).

#include "Cli.h"

#include "Model/JsonCoding.h"
#include "Model/StoreKeys.h"
#include "Platform/Bundle.h"
#include "Presets/PresetStore.h"
#include "Settings/SiteList.h"

#include <algorithm>
#include <exception>
#include <cctype>

namespace vesmara::cli {

const char* kGlobalUsage =
    "  global show\n"
    "  global set [--user-agent UA | --preset NAME] [--viewport desktop|tablet|mobile|default]\n"
    "             [--auto-refresh on|off]\n";
const char* kSitesUsage =
    "  sites list [--json]\n"
    "  sites add DOMAIN (--user-agent UA | --preset NAME) [--viewport V]\n"
    "  sites add DOMAIN --own\n"
    "  sites edit DOMAIN [--domain NEW] [--user-agent UA | --preset NAME] [--viewport V]\n"
    "  sites edit DOMAIN [--domain NEW] --own\n"
    "  sites remove DOMAIN\n";

// JSON text as the list encoders write it (C0 control characters escaped
// already) with the rest of them escaped too: U+007F and U+0080-U+009F
// (a terminal may take U+009B for the start of an escape sequence). Inside
// JSON text they can stand only in strings, where the escape means the same.
std::string withEveryControlCharacterEscaped(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
        if (byte == 0x7F || (byte == 0xC2 && next >= 0x80 && next <= 0x9F)) {
            const unsigned code = byte == 0x7F ? 0x7Fu : next;
            result += "\\u00";
            result.push_back("0123456789abcdef"[code >> 4]);
            result.push_back("0123456789abcdef"[code & 0xF]);
            if (byte == 0xC2) ++i;
            continue;
        }
        result.push_back(text[i]);
    }
    return result;
}

std::string viewportText(std::optional<Viewport> viewport) {
    return viewport && *viewport != Viewport::none ? std::string(rawValue(*viewport)) : "Default";
}

Choice choice(Context& context, const Options& options) {
    Choice result;
    auto userAgent = options.value("--user-agent");
    auto presetName = options.value("--preset");
    if (userAgent && presetName) throw UsageError("give --user-agent or --preset, not both");
    if (userAgent) result.userAgent = *userAgent;
    if (presetName) {
        auto& store = context.presets();
        auto menu = store.visibleBuiltInPresets();
        const auto custom = store.customPresets();
        menu.insert(menu.end(), custom.begin(), custom.end());
        auto it = std::find_if(menu.begin(), menu.end(), [&](const Preset& p) { return p.name == *presetName; });
        if (it == menu.end())
            throw CommandError("no preset in the preset menu is named \"" + *presetName +
                               "\" (hidden presets are not offered; see vesmara-cli presets list)");
        result.userAgent = fillPlaceholders(it->userAgent);
        result.viewport = it->viewport;
    }
    if (auto viewport = options.value("--viewport")) result.viewport = optionalViewport(parseViewport(*viewport));
    return result;
}

namespace {

// "on" or "off" (any letter case).
bool parseSwitch(const std::string& option, const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "on") return true;
    if (lower == "off") return false;
    throw UsageError(option + " takes on or off, not \"" + text + "\"");
}

int globalShow(Context& context, const std::vector<std::string>& args) {
    expectPositionals(parseOptions(args, {}, {}), 0, "");
    const auto& settings = context.settings();
    context.out() << "User agent: " << settings.globalUserAgent() << "\n"
                  << "Viewport: " << viewportText(settings.globalViewport()) << "\n"
                  << "Automatic refresh: " << (settings.autoRefreshEnabled() ? "on" : "off") << "\n";
    return 0;
}

int globalSet(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {"--user-agent", "--preset", "--viewport", "--auto-refresh"}, {});
    expectPositionals(options, 0, "");
    const auto chosen = choice(context, options);
    std::optional<bool> autoRefresh;
    if (auto text = options.value("--auto-refresh")) autoRefresh = parseSwitch("--auto-refresh", *text);
    if (!chosen.userAgent && !chosen.viewport && !autoRefresh)
        throw UsageError("global set needs --user-agent, --preset, --viewport or --auto-refresh");
    auto& settings = context.settings();
    if (chosen.userAgent) requireAccepted(settings.setGlobalUserAgent(*chosen.userAgent), context, "");
    if (chosen.viewport) requireAccepted(settings.setGlobalViewport(*chosen.viewport), context, "");
    // Like the app's toggle: the choice and the extension's update flag.
    if (autoRefresh) requireAccepted(settings.setAutoRefresh(*autoRefresh), context, "");
    return 0;
}

// " (it is stored as TYPE, ...)" for a value of another type than text;
// the type is named only when it is a short word (another program may
// have written anything there).
std::string storedAs(Context& context, std::string_view key) {
    const auto stored = context.defaults().stored(key);
    if (!stored || stored->type == "string") return {};
    const auto& type = stored->type;
    const bool word = !type.empty() && type.size() <= 32 && std::all_of(type.begin(), type.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_' || c == '.';
    });
    return " (it is stored as " + (word ? "\"" + type + "\"" : std::string("a value of an unknown type")) +
           ", not as text, by another program or a newer version)";
}

int sitesList(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {}, {"--json"});
    expectPositionals(options, 0, "");
    const auto readable = context.settings().readableSiteSettings();
    // Nothing on standard output: a script must not take the list for empty.
    if (!readable)
        throw CommandError("the stored per-site list cannot be read" + storedAs(context, keys::siteSettings) +
                           "; it stays as stored, and the next change keeps a copy of it beside the settings store");
    const auto& sites = *readable;
    // What another writer stored may hold control characters (an escape
    // sequence in a domain, say): they are printed escaped, never raw.
    if (options.has("--json")) {
        context.out() << withEveryControlCharacterEscaped(encodeSiteList(sites)) << "\n";
        return 0;
    }
    // An entry that keeps the browser's own identity says "Own" where the
    // viewport stands, and has no user agent.
    for (const auto& site : sites)
        context.out() << escapedForDisplay(site.domain) << "\t" << (site.own ? "Own" : viewportText(site.viewport))
                      << "\t" << escapedForDisplay(site.userAgent) << "\n";
    return 0;
}

// --own ("the browser's own") stands alone.
void checkOwnAlone(const Options& options) {
    if (options.has("--own") && (options.value("--user-agent") || options.value("--preset") || options.value("--viewport")))
        throw UsageError("--own keeps the browser's own user agent and layout: give it without --user-agent, --preset or "
                         "--viewport");
}

int sitesAdd(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {"--user-agent", "--preset", "--viewport"}, {"--own"});
    expectPositionals(options, 1, "domain");
    const auto& domain = options.positionals[0];
    checkOwnAlone(options);
    if (options.has("--own")) {
        requireAccepted(context.settings().addSite({domain, "", std::nullopt, true}), context, domain);
        return 0;
    }
    const auto chosen = choice(context, options);
    if (!chosen.userAgent) throw UsageError("sites add needs --user-agent, --preset or --own");
    requireAccepted(context.settings().addSite({domain, *chosen.userAgent, chosen.viewport.value_or(std::nullopt)}),
                    context, domain);
    return 0;
}

// sites edit DOMAIN --domain NEW [...]: the entry renamed in its place, the
// rest of it changed as the other options say.
int sitesRename(Context& context, const Options& options, const std::string& domain, const std::string& newDomain) {
    auto& settings = context.settings();
    const auto sites = settings.siteSettings();
    auto it = std::find_if(sites.begin(), sites.end(), [&](const SiteSetting& s) { return s.domain == domain; });
    if (it == sites.end()) requireAccepted(SettingsResult::Status::notFound, context, domain);
    checkOwnAlone(options);
    SiteSetting edited = *it;
    edited.domain = newDomain;
    // A refusal names the domain it is about: the entry's when it is gone,
    // else the one it would have.
    auto store = [&] {
        const auto result = settings.updateSite(domain, edited);
        requireAccepted(result, context, result.status() == SettingsResult::Status::notFound ? domain : edited.domain);
        return 0;
    };
    if (options.has("--own")) {
        edited.own = true;
        return store();
    }
    const auto chosen = choice(context, options);
    if (!chosen.userAgent && !chosen.viewport) return store();
    // An entry that kept the browser's own identity needs a user agent to
    // become an ordinary one again.
    if (edited.own && !chosen.userAgent)
        throw UsageError(domain + " keeps the browser's own identity: give --user-agent or --preset with --viewport");
    edited.own = false;
    if (chosen.userAgent) edited.userAgent = *chosen.userAgent;
    if (chosen.viewport) edited.viewport = *chosen.viewport;
    return store();
}

// --domain NEW renames the entry in its place, under the rules of a new
// entry's domain (the service's); the rest of the entry stays unless other
// options change it.
int sitesEdit(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {"--domain", "--user-agent", "--preset", "--viewport"}, {"--own"});
    expectPositionals(options, 1, "domain");
    const auto& domain = options.positionals[0];
    // A rename is judged against the whole list (the new domain must name a
    // site no other entry names): the entry is read first, then replaced.
    if (const auto newDomain = options.value("--domain")) return sitesRename(context, options, domain, *newDomain);
    const bool own = options.has("--own");
    // What is wrong with the command itself is told once the entry is
    // found: a domain that is not listed is told first.
    std::exception_ptr wrong;
    Choice chosen;
    try {
        checkOwnAlone(options);
        if (!own) {
            chosen = choice(context, options);
            if (!chosen.userAgent && !chosen.viewport)
                throw UsageError("sites edit needs --domain, --user-agent, --preset, --viewport or --own");
        }
    } catch (...) {
        wrong = std::current_exception();
    }
    // The entry is read and changed in one transaction: the list is read
    // once, as the change finds it.
    bool found = false;
    bool needsUserAgent = false;
    const auto result = context.settings().editSite(domain, [&](SiteSetting& edited) -> SettingsResult {
        found = true;
        if (wrong) return SettingsResult::Status::notFound;  // told below; nothing written
        if (own) {
            edited.own = true;
            return {};
        }
        // An entry that kept the browser's own identity needs a user agent
        // to become an ordinary one again.
        if (edited.own && !chosen.userAgent) {
            needsUserAgent = true;
            return SettingsResult::Status::emptyUserAgent;
        }
        edited.own = false;
        if (chosen.userAgent) edited.userAgent = *chosen.userAgent;
        if (chosen.viewport) edited.viewport = *chosen.viewport;
        return {};
    });
    if (found && wrong) std::rethrow_exception(wrong);
    if (needsUserAgent)
        throw UsageError(domain + " keeps the browser's own identity: give --user-agent or --preset with --viewport");
    requireAccepted(result, context, domain);
    return 0;
}

int sitesRemove(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {}, {});
    expectPositionals(options, 1, "domain");
    requireAccepted(context.settings().removeSite(options.positionals[0]), context, options.positionals[0]);
    return 0;
}

} // namespace

CommandGroup group(std::string name, const char* usage, std::vector<std::pair<std::string, Handler>> commands) {
    return {name, usage, [name, commands](Context& context, const std::vector<std::string>& args) {
                std::string names;
                for (const auto& [command, handler] : commands) names += (names.empty() ? "" : ", ") + command;
                if (args.empty()) throw UsageError(name + " needs a command: " + names);
                for (const auto& [command, handler] : commands)
                    if (command == args[0]) return handler(context, std::vector<std::string>(args.begin() + 1, args.end()));
                throw UsageError("unknown " + name + " command \"" + args[0] + "\"");
            }};
}

CommandGroup globalCommands() { return group("global", kGlobalUsage, {{"show", globalShow}, {"set", globalSet}}); }

CommandGroup sitesCommands() {
    return group("sites", kSitesUsage,
                 {{"list", sitesList}, {"add", sitesAdd}, {"edit", sitesEdit}, {"remove", sitesRemove}});
}

} // namespace vesmara::cli
