#pragma once

// The host's part in automatic preset updates (Model/AutomaticUpdates.h):
// once the browser has been answered, when a run is due, it starts
// `vesmara-cli updates auto-run` as a process of its own (a new session,
// standard streams on /dev/null) and does not wait for it, so no message
// waits for the network. The host itself links no HTTP.

#include "Platform/KeyValueStore.h"

#include <filesystem>
#include <functional>
#include <string>

namespace vesmara {

// The command line next to this host: beside it (the build tree), or in
// ../../bin when installed (libexec/vesmara); empty when there is none.
std::filesystem::path commandLineNear(const std::filesystem::path& hostDirectory);

// Starts the run when due; false with `why` when it could not be started.
// `findCommandLine` is asked only then: most starts have nothing to run,
// and need not look for the program.
bool startAutomaticUpdateIfDue(const platform::KeyValueStore& store,
                               const std::function<std::filesystem::path()>& findCommandLine, std::string& why);

} // namespace vesmara
