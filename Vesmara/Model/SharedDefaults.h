#pragma once

#include "Platform/KeyValueStore.h"

#include <memory>
#include <string>
#include <string_view>

namespace vesmara {

// The settings store shared by the app and the native host: the suite
// "group." + the app's bundle identifier.
namespace SharedDefaults {

// Suite name as the app forms it from its own identifier.
std::string appSuiteName(std::string_view appBundleIdentifier);

// Suite name as the host forms it: every ".Extension" removed from its own
// identifier, then "group." in front. For "<app id>.Extension" this is the
// app's suite.
std::string extensionSuiteName(std::string_view extensionBundleIdentifier);

// The app process's one instance, opened on first use from the main bundle's
// identifier. When the store cannot be opened the process stops with a
// message on standard error and exit status 1.
platform::KeyValueStore& shared();

// Opens a fresh handle for the host process (see extensionSuiteName), with
// the same stop-on-failure rule.
std::unique_ptr<platform::KeyValueStore> openForExtension(std::string_view extensionBundleIdentifier);

// Opens the suite or stops the process as above.
std::unique_ptr<platform::KeyValueStore> openOrExit(const std::string& suiteName);

} // namespace SharedDefaults

// The app's standard (private) store: the suite named by its bundle
// identifier. Stops the process like SharedDefaults when it cannot be opened.
platform::KeyValueStore& standardDefaults();

} // namespace vesmara
