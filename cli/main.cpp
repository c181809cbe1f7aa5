// vesmara-cli: the preset library and the settings from the command line,
// over the same settings store as the app and the browser's native host.

#include "Cli.h"

#include "Model/SharedDefaults.h"
#include "Platform/Bundle.h"

#include <iostream>

using namespace vesmara;

namespace {

std::vector<cli::CommandGroup> commandGroups() { return {cli::globalCommands(), cli::sitesCommands(), cli::presetsCommands(), cli::updatesCommands()}; }

void printUsage(std::ostream& out) {
    out << "usage: vesmara-cli COMMAND ...\n\ncommands:\n";
    for (const auto& group : commandGroups()) out << group.summary;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 2 : 0;
    }
    for (const auto& group : commandGroups()) {
        if (group.name != args[0]) continue;
        try {
            cli::Context context(SharedDefaults::shared(), platform::Bundle::main(), std::cout, std::cerr);
            return group.run(context, std::vector<std::string>(args.begin() + 1, args.end()));
        } catch (const cli::UsageError& error) {
            std::cerr << "vesmara-cli: " << error.what() << "\n\n";
            printUsage(std::cerr);
            return 2;
        } catch (const cli::CommandError& error) {
            std::cerr << "vesmara-cli: " << error.what() << "\n";
            return 1;
        }
    }
    std::cerr << "vesmara-cli: unknown command \"" << args[0] << "\"\n\n";
    printUsage(std::cerr);
    return 2;
}
