#pragma once

#include "Platform/Bundle.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace brevant {

// Name of the kit's resource bundle; its folder is "<name>.bundle".
inline constexpr std::string_view kitBundleName = "Brevant_Brevant";

// Folders searched for the kit's bundle, in order: the main bundle's resource
// folder, the resource folder of the binary that holds the kit's code
// (<its folder>/../share/vesmara), and the main bundle's folder (the
// executable's folder).
std::vector<std::filesystem::path> kitBundleCandidates();

// The bundle in the first candidate folder that has a "Brevant_Brevant.bundle"
// folder; nothing when none has.
std::optional<vesmara::platform::Bundle> findKitBundle(const std::vector<std::filesystem::path>& candidates);

// Stops the process: "Fatal error: unable to find bundle named Brevant_Brevant"
// on standard error, then abort.
[[noreturn]] void kitBundleMissing();

// The kit's bundle, found on first use and kept for the life of the process.
// Stops the process (kitBundleMissing) when no candidate has it.
const vesmara::platform::Bundle& kitBundle();

} // namespace brevant
