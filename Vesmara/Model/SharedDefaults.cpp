#include "SharedDefaults.h"

#include "Platform/Bundle.h"

#include <cstdio>
#include <cstdlib>

namespace vesmara {
namespace SharedDefaults {

std::string appSuiteName(std::string_view appBundleIdentifier) {
    return "group." + std::string(appBundleIdentifier);
}

std::string extensionSuiteName(std::string_view extensionBundleIdentifier) {
    static constexpr std::string_view marker = ".Extension";
    std::string identifier(extensionBundleIdentifier);
    for (auto at = identifier.find(marker); at != std::string::npos; at = identifier.find(marker, at))
        identifier.erase(at, marker.size());
    return appSuiteName(identifier);
}

std::unique_ptr<platform::KeyValueStore> openOrExit(const std::string& suiteName) {
    auto opened = platform::openSuite(suiteName);
    if (!opened.store) {
        std::fprintf(stderr, "vesmara: cannot open the settings store \"%s\": %s\n", suiteName.c_str(),
                     opened.error.c_str());
        std::exit(1);
    }
    return std::move(opened.store);
}

namespace {
std::string requireIdentifier(std::string_view identifier) {
    if (identifier.empty()) {
        std::fprintf(stderr, "vesmara: this program was built without a bundle identifier\n");
        std::exit(1);
    }
    return std::string(identifier);
}
} // namespace

platform::KeyValueStore& shared() {
    static const std::unique_ptr<platform::KeyValueStore> store =
        openOrExit(appSuiteName(requireIdentifier(platform::mainBundleIdentifier())));
    return *store;
}

std::unique_ptr<platform::KeyValueStore> openForExtension(std::string_view extensionBundleIdentifier) {
    return openOrExit(extensionSuiteName(requireIdentifier(extensionBundleIdentifier)));
}

} // namespace SharedDefaults

platform::KeyValueStore& standardDefaults() {
    static const std::unique_ptr<platform::KeyValueStore> store =
        SharedDefaults::openOrExit(std::string(platform::mainBundleIdentifier()));
    return *store;
}

} // namespace vesmara
