#pragma once

// Shared pieces of vesmara-cli: the context every command gets, option
// parsing, and the two kinds of failure (usage errors exit 2, everything
// else that fails exits 1).

#include "Model/Viewport.h"
#include "Platform/KeyValueStore.h"
#include "Settings/SettingsService.h"
#include "Updates/VersionSources.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesmara {
class PresetStore;
namespace platform {
class Bundle;
class HttpClient;
} // namespace platform
} // namespace vesmara

namespace vesmara::cli {

// Wrong use of the command line: exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The command could not do what was asked (a name that matches nothing, a
// refused change): exit status 1.
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the commands work on, made once by the program's main.
struct Services {
    platform::KeyValueStore& defaults;
    const platform::Bundle& bundle;
    SettingsService& settings;
    const platform::HttpClient& http;
    updates::Endpoints endpoints;
};

class Context {
public:
    Context(Services services, std::ostream& out, std::ostream& err);
    ~Context();

    platform::KeyValueStore& defaults() { return services_.defaults; }
    const platform::Bundle& bundle() const { return services_.bundle; }
    SettingsService& settings() { return services_.settings; }
    const platform::HttpClient& http() const { return services_.http; }
    const updates::Endpoints& endpoints() const { return services_.endpoints; }
    std::ostream& out() { return out_; }
    std::ostream& err() { return err_; }

    // The preset library over the same store, created (loaded and
    // published) on first use, as the app creates its own: commands that do
    // not need it write nothing.
    PresetStore& presets();

private:
    Services services_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<PresetStore> presets_;
};

// A change the store refused: "cannot save settings: <reason>", exit 1.
void requireStored(const platform::StoreResult& result);
// The settings rules as the command line reports them: an empty domain or
// user agent, a domain that matches no site or holds a control character
// and a user agent that is not one line are usage errors, a duplicate or
// unknown domain and a refused store exit 1.
void requireAccepted(const SettingsResult& result, Context& context, const std::string& domain);

// Runs one command (args[0] is the command group) and returns the exit
// status; usage errors and failures are reported on the context's error
// stream.
int run(const std::vector<std::string>& args, Context& context);
// The usage text.
void printUsage(std::ostream& out);

// Parsed arguments of one command: --name VALUE options, --flag switches and
// positional words, in order.
struct Options {
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    std::vector<std::string> positionals;

    bool has(const std::string& flag) const { return flags.contains(flag); }
    std::optional<std::string> value(const std::string& name) const;
};

// Parses arguments against the options a command accepts ("--name" takes a
// value, "--json" is a switch; "--name=VALUE" is accepted too). Unknown
// options, a missing value or a repeated option are usage errors. Everything
// after "--" is positional.
Options parseOptions(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
                     const std::set<std::string>& switchOptions);

// Exactly `count` positional words, or a usage error naming `what`.
void expectPositionals(const Options& options, std::size_t count, const std::string& what);

// "desktop", "tablet", "mobile" or "none"/"default" (any letter case).
Viewport parseViewport(const std::string& text);

// One command group ("presets", "updates", ...): handles the words after
// its name and returns the exit status.
struct CommandGroup {
    std::string name;
    std::string summary;  // usage lines shown by --help
    std::function<int(Context&, const std::vector<std::string>&)> run;
};

// A group of named commands, each a handler of the words after its name.
using Handler = int (*)(Context&, const std::vector<std::string>&);
CommandGroup group(std::string name, const char* usage, std::vector<std::pair<std::string, Handler>> commands);

// A user agent and viewport chosen on the command line (--user-agent,
// --preset, --viewport): typed, or taken from a preset of the preset menu
// (placeholders filled in, its viewport along with it) as picking it in
// the app does. An explicit --viewport wins.
struct Choice {
    std::optional<std::string> userAgent;
    std::optional<std::optional<Viewport>> viewport;
};
Choice choice(Context& context, const Options& options);

// "Desktop", "Tablet", "Mobile" or "Default".
std::string viewportText(std::optional<Viewport> viewport);
// JSON text with every control character escaped, U+007F-U+009F too.
std::string withEveryControlCharacterEscaped(const std::string& text);

CommandGroup presetsCommands();
CommandGroup updatesCommands();
CommandGroup globalCommands();
CommandGroup sitesCommands();
CommandGroup containersCommands();
CommandGroup exportCommands();
CommandGroup importCommands();
CommandGroup backupsCommands();

} // namespace vesmara::cli
