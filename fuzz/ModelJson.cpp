// The readers of the stored lists (site list, custom presets, built-in
// overrides, the update cache, the per-container list) on any text. Beside memory and undefined
// behaviour it checks that the fast text readers agree with the JSON-value
// decoders, and that what is read is written back to text that reads the
// same.

#include "Model/JsonCoding.h"
#include "Platform/BoundedJson.h"
#include "Settings/ContainerList.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace vesmara;

void require(bool condition) {
    if (!condition) std::abort();
}

bool same(const Preset& a, const Preset& b) {
    return a.name == b.name && a.imageName == b.imageName && a.userAgent == b.userAgent && a.source == b.source &&
           a.sources == b.sources && a.viewport == b.viewport && a.isBuiltIn == b.isBuiltIn;
}

bool same(const SiteSetting& a, const SiteSetting& b) {
    return a.domain == b.domain && a.userAgent == b.userAgent && a.viewport == b.viewport;
}

template <typename T>
bool sameLists(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = platform::parseBoundedJson(text);

    const auto presets = json::decodePresets(text);
    const auto presetsFromValue = value ? json::decodePresetsValue(*value) : std::nullopt;
    require(presets.has_value() == presetsFromValue.has_value());
    if (presets) {
        require(sameLists(*presets, *presetsFromValue));
        const auto again = json::decodePresets(json::encodeText(*presets));
        require(again && sameLists(*presets, *again));
    }

    const auto sites = json::decodeSiteSettings(text);
    const auto sitesFromValue = value ? json::decodeSiteSettingsValue(*value) : std::nullopt;
    require(sites.has_value() == sitesFromValue.has_value());
    if (sites) {
        require(sameLists(*sites, *sitesFromValue));
        const auto again = json::decodeSiteSettings(json::encodeText(*sites));
        require(again && sameLists(*sites, *again));
    }

    if (const auto overrides = json::decodePresetMap(text)) {
        const auto again = json::decodePresetMap(json::encodeText(*overrides));
        require(again && again->size() == overrides->size());
        for (const auto& [key, preset] : *overrides) require(again->contains(key) && same(preset, again->at(key)));
    }

    if (const auto map = json::decodeStringMap(text)) require(json::decodeStringMap(json::encodeText(*map)) == map);

    // Written back, the per-container list reads the same (an empty viewport
    // is none, as a left-out one).
    if (const auto containers = decodeContainerList(text)) {
        require(decodeContainerList(encodeContainerList(*containers)) == containers);
        (void)checkContainerList(*containers, *containers);
    }
    return 0;
}
