#include "FailedSources.h"

#include "Updates/VersionSources.h"

#include <string_view>

namespace vesmara {

std::string failedSourceNames(const std::vector<std::string>& failedSources) {
    // How the updater names a lookup of one app (see PresetUpdater).
    constexpr std::string_view appStorePrefix = "App Store lookup of ";
    std::vector<std::string> apps;
    for (const auto& name : failedSources)
        if (name.starts_with(appStorePrefix)) apps.push_back(name.substr(appStorePrefix.size()));

    std::string line;
    bool appStoreNamed = false;
    for (const auto& name : failedSources) {
        std::string shown = name;
        if (name.starts_with(appStorePrefix)) {
            if (appStoreNamed) continue;
            appStoreNamed = true;
            shown = "App Store";
            if (apps.size() < updates::iOSAppMappings.size()) {
                shown += " (";
                for (std::size_t i = 0; i < apps.size(); ++i) shown += (i ? ", " : "") + apps[i];
                shown += ")";
            }
        }
        line += (line.empty() ? "" : ", ") + shown;
    }
    return line;
}

} // namespace vesmara
