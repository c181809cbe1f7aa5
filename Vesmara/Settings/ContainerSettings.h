#pragma once

// The per-container settings (Firefox's containers) in the shared store,
// for the app's screens and the command line; the browser extension's popup
// writes the same list through the native host. The list's rules are
// ContainerList.h's; besides them:
//
// - an entry needs a user agent unless it is the browser's own (as a site
//   entry does), and "the browser's own" keeps no user agent or viewport;
// - set() adds an entry at the end, or replaces the entry of the same name
//   in place (keeping the colour the browser told when the new one has
//   none); names are stored without spaces at either end;
// - the list holds at most kContainerLimit entries;
// - every change raises "ShouldExtensionUpdate" in the same transaction,
//   then the store is synchronized;
// - a stored list that does not read counts as empty, and is kept in a
//   file beside the store before a change replaces it (keptCopy()).

#include "Platform/KeyValueStore.h"
#include "Settings/ContainerList.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vesmara {

class [[nodiscard]] ContainerResult {
public:
    enum class Status {
        ok,
        invalidEntry,    // the entry breaks the list's rules; reason() says which
        emptyUserAgent,  // an entry that is not the browser's own, without a user agent
        tooMany,         // the list holds kContainerLimit entries already
        notFound,        // no entry has the name
        storageError,    // the store refused; reason() says why
    };

    ContainerResult() = default;
    ContainerResult(Status status, std::string reason = {}) : status_(status), reason_(std::move(reason)) {}
    static ContainerResult fromStore(const platform::StoreResult& stored) {
        return stored.ok() ? ContainerResult() : ContainerResult(Status::storageError, stored.reason());
    }

    Status status() const { return status_; }
    bool ok() const { return status_ == Status::ok; }
    explicit operator bool() const { return ok(); }
    const std::string& reason() const { return reason_; }
    const std::filesystem::path& keptCopy() const { return keptCopy_; }
    void setKeptCopy(std::filesystem::path path) { keptCopy_ = std::move(path); }

private:
    Status status_ = Status::ok;
    std::string reason_;
    std::filesystem::path keptCopy_;
};

class ContainerSettingsService {
public:
    // The store must outlive the service.
    explicit ContainerSettingsService(platform::KeyValueStore& sharedDefaults);

    // The list; empty when the stored value does not read.
    std::vector<ContainerSetting> containers() const;
    // The same, but nothing when there is a stored value that does not read.
    std::optional<std::vector<ContainerSetting>> readableContainers() const;

    // Adds the entry, or replaces the one of its name.
    ContainerResult set(const ContainerSetting& entry);
    // Removes the entry of the name (notFound, writing nothing, when none).
    ContainerResult remove(const std::string& name);
    // Puts an entry back at the given position (at the end when the list is
    // shorter), as undoing a removal does; an entry of its name listed
    // meanwhile is replaced.
    ContainerResult insert(const ContainerSetting& entry, std::size_t position);

private:
    template <typename Edit>
    ContainerResult change(Edit&& edit);

    platform::KeyValueStore& defaults_;
};

} // namespace vesmara
