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
    // "The browser's own": the site presents the browser as it is, whatever
    // the global setting says (no user agent, no viewport). Stored as
    // {"domain", "userAgent": "", "own": true}: readers that know no "own"
    // see an entry with an empty user agent, which the extension has always
    // applied as the browser's own user agent on that site.
    bool own = false;
};

} // namespace vesmara
