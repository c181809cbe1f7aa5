#pragma once

#include "Uuid.h"
#include "Viewport.h"

#include <optional>
#include <string>
#include <vector>

namespace vesmara {

namespace platform { class Bundle; }

// One user-agent preset. Two presets are the same preset when their ids are
// equal, whatever else they hold, so there is deliberately no operator==.
struct Preset {
    Uuid id = Uuid::random();
    std::string name;
    std::string imageName;
    // May hold the placeholders %OS_MAJOR%, %OS_MINOR% and %OS_PATCH%.
    std::string userAgent;
    std::optional<std::string> source;
    std::optional<std::vector<std::string>> sources;
    std::optional<Viewport> viewport;
    bool isBuiltIn = false;
    // A built-in preset's accepted update: the whole version its source
    // reported ("CachedFullVersions"), published for the extension's
    // full-version client hints. Not part of any stored form of the preset.
    std::optional<std::string> fullVersion = {};
};

// The name shown for a preset: the "Presets.Detail.Default" text when the
// user agent is empty, else the name.
std::string displayName(const Preset& preset, const platform::Bundle& bundle);

// `source` (when not empty) followed by every non-empty element of `sources`.
std::vector<std::string> allSources(const Preset& preset);

} // namespace vesmara
