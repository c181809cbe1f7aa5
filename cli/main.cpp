// vesmara-cli: the preset library and the settings from the command line,
// over the same settings store as the app and the browser's native host.
// This is where its parts are made and put together.

#include "Cli.h"

#include "Model/SharedDefaults.h"
#include "Platform/Bundle.h"
#include "Platform/HttpModule.h"
#include "Transfer/Backups.h"
#include "Transfer/SettingsFile.h"

#include <iostream>

using namespace vesmara;

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        cli::printUsage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 2 : 0;
    }
    const auto bundle = platform::Bundle::forExecutable();
    // Read-only until the first change: listing works on a store this user
    // may not write (a read-only file or file system).
    auto opened = SharedDefaults::openForApp(bundle.identifier(), platform::StoreAccess::writeWhenNeeded);
    if (!opened.store) {
        std::cerr << "vesmara-cli: " << opened.error << "\n";
        return 1;
    }
    // The first change a new version makes is preceded by a backup.
    VersionBackupStore store(std::move(opened.store), programVersion());
    SettingsService settings(store);
    // The HTTP stack is loaded by the first request: only `updates check`
    // makes one.
    const platform::ModuleHttpClient http;
    cli::Context context({store, bundle, settings, http, updates::Endpoints::configured()}, std::cout, std::cerr);
    return cli::run(args, context);
}
