#pragma once

#include "Model/SiteSetting.h"
#include "Settings/SettingsService.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vesmara {

// The deletions from the per-site list that can still be undone, latest
// last: each entry with the place it had. Putting them back goes latest
// first, so each lands in its old place again. How long the offer lasts is
// the screen's (SiteListModel's timer).
class SiteDeletionUndo {
public:
    // Deletes the entries with the domain through the service and, when one
    // was listed, keeps the first for undo. A domain no longer listed is no
    // failure here: the list stays as stored and the extension is told to
    // reload it all the same.
    [[nodiscard]] SettingsResult remove(SettingsService& settings, const std::string& domain);
    // Puts every kept entry back; one whose site was listed again meanwhile
    // stays out (the entry there now stays). Stops at the first refusal of
    // the store and answers it; the offer ends either way.
    [[nodiscard]] SettingsResult undo(SettingsService& settings);
    void clear() { deleted_.clear(); }

    bool empty() const { return deleted_.empty(); }
    // The deleted domains, latest last.
    std::vector<std::string> domains() const;

private:
    struct Deleted {
        SiteSetting entry;
        std::size_t position;
    };
    std::vector<Deleted> deleted_;
};

} // namespace vesmara
