#pragma once

#include "Platform/Bundle.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevant {

// Name of the kit's resource bundle; its folder is "<name>.bundle".
inline constexpr std::string_view kitBundleName = "Brevant_Brevant";

// Folders searched for the kit's bundle, in order: the main bundle's resource
// folder, the resource folder of the binary that holds the kit's code
// (<its folder>/../share/vesmara), and the main bundle's folder (the
// executable's folder).
std::vector<std::filesystem::path> kitBundleCandidates(const std::filesystem::path& mainResourceDirectory);

// The bundle in the first candidate folder that has a "Brevant_Brevant.bundle"
// folder; nothing when none has.
std::optional<vesmara::platform::Bundle> findKitBundle(const std::vector<std::filesystem::path>& candidates);

// What a program reports when no candidate has the kit's bundle:
// "Fatal error: unable to find bundle named Brevant_Brevant".
std::string kitBundleMissingMessage();

} // namespace brevant
