#include "SharedDefaults.h"

namespace vesmara {
namespace {

platform::OpenedStore openNamedSuite(std::string_view identifier, const std::string& suiteName,
                                     platform::StoreAccess access = platform::StoreAccess::readWrite) {
    if (identifier.empty()) return {nullptr, "this program was built without a bundle identifier"};
    auto opened = platform::openSuite(suiteName, access);
    if (!opened.store) opened.error = "cannot open the settings store \"" + suiteName + "\": " + opened.error;
    return opened;
}

// The app's identifier as the host forms it: every ".Extension" removed.
std::string appIdentifierOfExtension(std::string_view extensionBundleIdentifier) {
    static constexpr std::string_view marker = ".Extension";
    std::string identifier(extensionBundleIdentifier);
    for (auto at = identifier.find(marker); at != std::string::npos; at = identifier.find(marker, at))
        identifier.erase(at, marker.size());
    return identifier;
}

} // namespace

namespace SharedDefaults {

std::string appSuiteName(std::string_view appBundleIdentifier) {
    return "group." + std::string(appBundleIdentifier);
}

std::string extensionSuiteName(std::string_view extensionBundleIdentifier) {
    return appSuiteName(appIdentifierOfExtension(extensionBundleIdentifier));
}

platform::OpenedStore openForApp(std::string_view appBundleIdentifier, platform::StoreAccess access) {
    return openNamedSuite(appBundleIdentifier, appSuiteName(appBundleIdentifier), access);
}

platform::OpenedStore openForExtension(std::string_view extensionBundleIdentifier) {
    return openNamedSuite(extensionBundleIdentifier, extensionSuiteName(extensionBundleIdentifier),
                          platform::StoreAccess::writeWhenNeeded);
}

} // namespace SharedDefaults

platform::OpenedStore openStandardDefaults(std::string_view appBundleIdentifier) {
    return openNamedSuite(appBundleIdentifier, std::string(appBundleIdentifier));
}

platform::OpenedStore openAppStandardDefaultsForExtension(std::string_view extensionBundleIdentifier) {
    return openNamedSuite(extensionBundleIdentifier, appIdentifierOfExtension(extensionBundleIdentifier),
                          platform::StoreAccess::writeWhenNeeded);
}

std::filesystem::path appStandardDefaultsFileForExtension(std::string_view extensionBundleIdentifier) {
    return platform::suiteDatabasePath(appIdentifierOfExtension(extensionBundleIdentifier));
}

} // namespace vesmara
