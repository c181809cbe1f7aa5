#pragma once

#include "Platform/KeyValueStore.h"

#include <memory>
#include <string>
#include <string_view>

namespace vesmara {

// The settings store shared by the app and the native host: the suite
// "group." + the app's bundle identifier. Each program opens its handles
// once, in its main, and hands them to whatever needs them.
namespace SharedDefaults {

// Suite name as the app forms it from its own identifier.
std::string appSuiteName(std::string_view appBundleIdentifier);

// Suite name as the host forms it: every ".Extension" removed from its own
// identifier, then "group." in front. For "<app id>.Extension" this is the
// app's suite.
std::string extensionSuiteName(std::string_view extensionBundleIdentifier);

// Open the shared suite as the app (and the command line) or as the host
// do (the host's stores open for writing at their first change, see
// platform::StoreAccess; the command line opens its store so too, so that
// what only reads works on a store it may not write). On failure `error`
// says which store could not be opened and why; the caller decides what to
// do about it.
platform::OpenedStore openForApp(std::string_view appBundleIdentifier,
                                 platform::StoreAccess access = platform::StoreAccess::readWrite);
platform::OpenedStore openForExtension(std::string_view extensionBundleIdentifier);

} // namespace SharedDefaults

// The app's standard (private) store: the suite named by its bundle
// identifier. Failures as above.
platform::OpenedStore openStandardDefaults(std::string_view appBundleIdentifier);

// The app's standard store as the host reaches it (for the one key it
// writes there, "ExtensionLastCheckIn"): its own identifier without
// ".Extension".
platform::OpenedStore openAppStandardDefaultsForExtension(std::string_view extensionBundleIdentifier);
// Where that store's database file is, without opening it.
std::filesystem::path appStandardDefaultsFileForExtension(std::string_view extensionBundleIdentifier);

} // namespace vesmara
