/*
 * Picks the one setting for a host by trying tab, site entries, container and global setting in
 * turn and returning at the first that answers. Among site entries that take effect and cover the
 * host, the one with the most labels wins. Nothing is merged: the winner supplies both user agent
 * and viewport, even where one of them is empty.
 */
#include "SettingOrder.h"

#include "SiteList.h"
#include "SiteMatch.h"

#include <algorithm>

namespace vesmara {
namespace {

std::size_t labels(std::string_view host) { return static_cast<std::size_t>(std::count(host.begin(), host.end(), '.')) + 1; }

// A name covers itself and the names under it; an address only itself.
bool covers(const SiteMatch& entry, std::string_view host) {
    if (host == entry.host) return true;
    if (entry.kind != SiteMatch::Kind::nameAndNamesUnderIt) return false;
    // The length test keeps the index from wrapping below zero, and the dot test keeps to whole
    // labels: for example.com (11 characters), shop.example.com (16) has a dot at index 4 and is
    // covered, while myexample.com (13) has a y at index 1 and is not.
    return host.size() > entry.host.size() && host.ends_with(entry.host) &&
           host[host.size() - entry.host.size() - 1] == '.';
}

// No viewport and Viewport::none are the same: the browser's own layout.
std::optional<Viewport> layout(const std::optional<Viewport>& viewport) { return optionalViewport(viewportOrNone(viewport)); }

} // namespace

SettingInForce settingInForce(const std::optional<TabSetting>& tab, const std::vector<SiteSetting>& sites,
                              const ContainerSetting* container, const std::string& globalUserAgent, const std::optional<Viewport>& globalViewport,
                              std::string_view host) {
    if (tab) return {SettingInForce::Source::tab, {}, {}, tab->userAgent, layout(tab->viewport), false};
    const auto page = siteMatch(host);
    // A host that names no site skips the entries but can still get the container's or the global
    // setting.
    if (page.kind != SiteMatch::Kind::none) {
        const auto effects = siteEntryEffects(sites);
        const SiteSetting* best = nullptr;
        SiteMatch bestMatch;
        for (std::size_t i = 0; i < sites.size(); ++i) {
            if (effects[i] != SiteEntryEffect::applies) continue;
            auto entry = siteMatch(sites[i].domain);
            if (!covers(entry, page.host)) continue;
            // shop.example.com counts 3 labels and beats example.com with 2; on a tie the earlier
            // entry stays.
            if (!best || labels(entry.host) > labels(bestMatch.host)) {
                best = &sites[i];
                bestMatch = std::move(entry);
            }
        }
        if (best) {
            if (best->own) return {SettingInForce::Source::site, bestMatch.host, {}, {}, std::nullopt, true};
            return {SettingInForce::Source::site, bestMatch.host, {}, best->userAgent, layout(best->viewport), false};
        }
    }
    if (container) {
        const std::string name(containerNameKey(container->name));
        if (container->own) return {SettingInForce::Source::container, {}, name, {}, std::nullopt, true};
        return {SettingInForce::Source::container, {}, name, container->userAgent, layout(container->viewport), false};
    }
    return {SettingInForce::Source::global, {}, {}, globalUserAgent, layout(globalViewport), false};
}

} // namespace vesmara
