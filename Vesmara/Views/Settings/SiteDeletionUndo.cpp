/*
 * Removes sites through a settings service given on each call and remembers every entry actually
 * removed with its former place, so that undo can insert them again, latest first.
 */
#include "SiteDeletionUndo.h"

#include <algorithm>

namespace vesmara {

SettingsResult SiteDeletionUndo::remove(SettingsService& settings, const std::string& domain) {
    // Copied before the removal, so the entry and its index remain available afterwards.
    const auto sites = settings.siteSettings();
    const auto found =
        std::find_if(sites.begin(), sites.end(), [&](const SiteSetting& site) { return site.domain == domain; });
    auto result = settings.removeSite(domain);
    if (result.ok() && found != sites.end())
        deleted_.push_back({*found, static_cast<std::size_t>(found - sites.begin())});
    return result;
}

SettingsResult SiteDeletionUndo::undo(SettingsService& settings) {
    SettingsResult last;
    while (!deleted_.empty()) {
        const Deleted entry = deleted_.back();
        deleted_.pop_back();
        auto result = settings.insertSite(entry.entry, entry.position);
        // The domain has been listed again meanwhile, and that entry stays.
        if (result.status() == SettingsResult::Status::duplicateDomain) continue;
        // Plain successes leave last alone, so a kept copy is still reported after later
        // insertions succeed.
        if (!result.keptCopy().empty() || result.status() == SettingsResult::Status::storageError) last = result;
        if (result.status() == SettingsResult::Status::storageError) break;
    }
    deleted_.clear();
    return last;
}

std::vector<std::string> SiteDeletionUndo::domains() const {
    std::vector<std::string> result;
    result.reserve(deleted_.size());
    for (const auto& entry : deleted_) result.push_back(entry.entry.domain);
    return result;
}

} // namespace vesmara
