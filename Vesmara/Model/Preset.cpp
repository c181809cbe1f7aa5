#include "Preset.h"

#include "Platform/Bundle.h"

namespace vesmara {

std::string displayName(const Preset& preset, const platform::Bundle& bundle) {
    return preset.userAgent.empty() ? bundle.localizedString("Presets.Detail.Default") : preset.name;
}


std::vector<std::string> allSources(const Preset& preset) {
    std::vector<std::string> result;
    if (preset.source && !preset.source->empty()) result.push_back(*preset.source);
    if (preset.sources)
        for (const auto& source : *preset.sources)
            if (!source.empty()) result.push_back(source);
    return result;
}

} // namespace vesmara
