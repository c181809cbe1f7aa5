#pragma once

#include "ContainerList.h"
#include "Model/SiteSetting.h"
#include "Model/Viewport.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmara {

// Which setting a document gets, the one order of precedence for the app,
// the command line, the host and the extension (whose copy is
// settingInForce in lib/settings.js, tested on the same table,
// tests/data/settings/setting-order.json):
//   1. the tab's own setting ("This tab only", kept by the browser for as
//      long as the tab is open), for every document of the tab, whatever
//      the site;
//   2. the most specific site entry that covers the host and applies
//      (siteEntryEffects), "the browser's own" ones included: such an entry
//      leaves the site as the browser is, whatever comes after;
//   3. the setting of the tab's container (Firefox's containers; the entry
//      containerEntryFor gives for the container's name), "the browser's
//      own" ones included;
//   4. the global setting.
// An empty user agent is the browser's own; a viewport left out, the
// browser's own layout.
struct TabSetting {
    std::string userAgent;
    std::optional<Viewport> viewport;
};

struct SettingInForce {
    enum class Source { tab, site, container, global };
    Source source = Source::global;
    // The entry's host (SiteMatch::host), for Source::site.
    std::string domain;
    // The entry's name, for Source::container.
    std::string container;
    std::string userAgent;
    std::optional<Viewport> viewport;
    // A site or container entry that says "the browser's own".
    bool own = false;

    // Whether anything of the browser's is changed.
    bool changes() const { return !userAgent.empty() || viewport.has_value(); }
};

// `container`: the tab's container's entry, or null (no container, or none
// with an entry).
SettingInForce settingInForce(const std::optional<TabSetting>& tab, const std::vector<SiteSetting>& sites,
                              const ContainerSetting* container, const std::string& globalUserAgent, const std::optional<Viewport>& globalViewport,
                              std::string_view host);

} // namespace vesmara
