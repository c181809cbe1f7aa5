#pragma once

#include "JsonCoding.h"
#include "Preset.h"

#include <optional>
#include <string>
#include <vector>

namespace vesmara {

// What the user made of the preset library, as stored or about to be: the
// custom presets ("CustomPresets"), the hidden built-in presets
// ("HiddenBuiltInPresets" with its flag), the edits of built-in presets by
// id ("BuiltInPresetOverrides") and the accepted version updates by the
// data file's name ("CachedUserAgentUpdates"). A part that is absent is a
// key that is absent.
struct PresetLibraryData {
    std::optional<std::vector<Preset>> custom;
    std::optional<std::vector<std::string>> hidden;
    std::optional<json::PresetMap> builtInEdits;
    std::optional<json::StringMap> acceptedUpdates;
};

} // namespace vesmara
