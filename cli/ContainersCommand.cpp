// vesmara-cli containers ...: the settings of Firefox's containers, by the
// container's name as Firefox shows it, with the rules of
// Settings/ContainerSettings (every change raises the extension's update
// flag; an entry of the same name is replaced in place).

#include "Cli.h"

#include "Model/StoreKeys.h"
#include "Model/UnreadableData.h"
#include "Settings/ContainerSettings.h"
#include "Settings/SiteList.h"

namespace vesmara::cli {
namespace {

const char* kContainersUsage =
    "  containers list [--json]\n"
    "  containers set NAME (--user-agent UA | --preset NAME | --own) [--viewport V]\n"
    "  containers remove NAME\n";

// The service's refusals as the command line reports them: what was typed
// wrong is a usage error, everything else exits 1.
void requireAccepted(const ContainerResult& result, Context& context, const std::string& name) {
    using Status = ContainerResult::Status;
    if (!result.keptCopy().empty())
        context.err() << "vesmara-cli: your per-container list could not be read; a copy was kept in "
                      << result.keptCopy().string() << "\n";
    switch (result.status()) {
    case Status::ok: return;
    case Status::invalidEntry: throw UsageError("\"" + escapedForDisplay(name) + "\": " + result.reason());
    case Status::emptyUserAgent: throw UsageError("a container's user agent must not be empty (or give --own)");
    case Status::tooMany: throw CommandError("cannot add \"" + escapedForDisplay(name) + "\": " + result.reason());
    case Status::notFound: throw CommandError("no container setting for \"" + escapedForDisplay(name) + "\"");
    case Status::storageError: throw CommandError("cannot save settings: " + result.reason());
    }
}

int containersList(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {}, {"--json"});
    expectPositionals(options, 0, "");
    const auto readable = ContainerSettingsService(context.defaults()).readableContainers();
    // Nothing on standard output: a script must not take the list for empty.
    if (!readable)
        throw CommandError("the stored per-container list cannot be read; it stays as stored, and the next change "
                           "keeps a copy of it beside the settings store");
    if (options.has("--json")) {
        context.out() << withEveryControlCharacterEscaped(encodeContainerList(*readable)) << "\n";
        return 0;
    }
    // As sites list: name, the viewport (or "Own"), the user agent, and the
    // colour the browser told.
    for (const auto& entry : *readable)
        context.out() << escapedForDisplay(entry.name) << "\t" << (entry.own ? "Own" : viewportText(entry.viewport))
                      << "\t" << escapedForDisplay(entry.userAgent) << "\t" << escapedForDisplay(entry.color) << "\n";
    return 0;
}

int containersSet(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {"--user-agent", "--preset", "--viewport"}, {"--own"});
    expectPositionals(options, 1, "container name");
    const auto& name = options.positionals[0];
    ContainerSettingsService service(context.defaults());
    if (options.has("--own")) {
        if (options.value("--user-agent") || options.value("--preset") || options.value("--viewport"))
            throw UsageError("--own keeps the browser's own user agent and layout: give it without --user-agent, "
                             "--preset or --viewport");
        requireAccepted(service.set({name, "", std::nullopt, true, {}}), context, name);
        return 0;
    }
    const auto chosen = choice(context, options);
    if (!chosen.userAgent) throw UsageError("containers set needs --user-agent, --preset or --own");
    requireAccepted(service.set({name, *chosen.userAgent, chosen.viewport.value_or(std::nullopt), false, {}}), context,
                    name);
    return 0;
}

int containersRemove(Context& context, const std::vector<std::string>& args) {
    auto options = parseOptions(args, {}, {});
    expectPositionals(options, 1, "container name");
    requireAccepted(ContainerSettingsService(context.defaults()).remove(options.positionals[0]), context,
                    options.positionals[0]);
    return 0;
}

} // namespace

CommandGroup containersCommands() {
    return group("containers", kContainersUsage,
                 {{"list", containersList}, {"set", containersSet}, {"remove", containersRemove}});
}

} // namespace vesmara::cli
