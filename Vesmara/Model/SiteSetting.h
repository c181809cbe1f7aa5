#pragma once

#include "Viewport.h"

#include <optional>
#include <string>

namespace vesmara {

// The setting for one web site; the per-site list is edited by position.
struct SiteSetting {
    std::string domain;
    std::string userAgent;
    std::optional<Viewport> viewport;
};

} // namespace vesmara
