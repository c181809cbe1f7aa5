#pragma once

// The settings the browser extension applies: the global user agent and
// viewport and the per-site list, kept in the shared store. The app's
// screens, the command line and anything else that changes them go through
// here, so every caller gets the same rules:
//
// - a site entry needs a domain and a user agent (neither the empty text);
// - a user agent is one line of printable text (no line break or other
//   control character), global or per site;
// - a new entry's domain, and an entry's changed domain, must be one that
//   can be stored (SiteList.h: one line, matching some site) and must not
//   name a site another entry names (the same host by the extension's
//   rule: "https://Shop.Example.com/path" names shop.example.com);
// - the text of a domain is stored as typed;
// - the list keeps its order: additions go to the end, an edit replaces the
//   first entry with its domain in place, a removal keeps the rest in order;
// - a stored list that breaks these rules (an older version's, or another
//   writer's) reads as it is; a change checks only what it changes;
// - every change raises "ShouldExtensionUpdate" in the same transaction as
//   the change itself, then the store is synchronized (except after the
//   automatic-refresh choice: see setAutoRefresh).
//
// Every change reports what it came to; nothing fails silently.

#include "Model/SiteSetting.h"
#include "Platform/KeyValueStore.h"
#include "Settings/SiteList.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vesmara {

class [[nodiscard]] SettingsResult {
public:
    enum class Status {
        ok,
        emptyDomain,      // a site entry without a domain
        emptyUserAgent,   // a site entry without a user agent
        invalidUserAgent, // a user agent that is not one line of text; reason() says what it holds
        invalidDomain,    // a domain holding a control character; reason() says which
        noSiteMatched,    // a domain that matches no site; reason() says so in words
        duplicateDomain,  // a domain naming a site another entry names
        notFound,         // no entry has the domain
        storageError,     // the store refused; reason() says why
    };

    SettingsResult() = default;
    SettingsResult(Status status, std::string reason = {}) : status_(status), reason_(std::move(reason)) {}
    static SettingsResult fromStore(const platform::StoreResult& stored) {
        return stored.ok() ? SettingsResult() : SettingsResult(Status::storageError, stored.reason());
    }

    Status status() const { return status_; }
    bool ok() const { return status_ == Status::ok; }
    explicit operator bool() const { return ok(); }
    // The store's message for storageError; empty otherwise.
    const std::string& reason() const { return reason_; }

    // Set when the stored list could not be read and this change replaced
    // it: where the unreadable text was kept. The caller tells the user.
    const std::filesystem::path& keptCopy() const { return keptCopy_; }
    void setKeptCopy(std::filesystem::path path) { keptCopy_ = std::move(path); }

    // How many entries the per-site list holds after a change of it (0 for
    // other changes); past kExtensionSiteLimit the caller warns.
    std::size_t siteCount() const { return siteCount_; }
    void setSiteCount(std::size_t count) { siteCount_ = count; }

private:
    Status status_ = Status::ok;
    std::string reason_;
    std::filesystem::path keptCopy_;
    std::size_t siteCount_ = 0;
};

class SettingsService {
public:
    // The store must outlive the service.
    explicit SettingsService(platform::KeyValueStore& sharedDefaults);

    // The stored texts of "UserAgent", "GlobalViewport" and "SiteSettings";
    // the empty text when absent.
    std::string globalUserAgent() const;
    std::string globalViewportString() const;
    std::string siteSettingsText() const;

    // The global viewport: absent for the empty text or any text that is not
    // a raw value.
    std::optional<Viewport> globalViewport() const;
    // The per-site list; empty when the stored text does not read (or is a
    // value of another type than text, written by another program).
    std::vector<SiteSetting> siteSettings() const;
    // The same, but nothing when there is a stored value that does not read.
    std::optional<std::vector<SiteSetting>> readableSiteSettings() const;
    // Whether an entry has this domain, or one naming the same site.
    bool domainExists(const std::string& domain) const;

    // Stores the global user agent; raises the flag only when it changed.
    SettingsResult setGlobalUserAgent(const std::string& userAgent);
    // Stores the raw text of the viewport (the empty text for absent and
    // `none`) and raises the flag.
    SettingsResult setGlobalViewport(std::optional<Viewport> viewport);

    // Appends an entry: emptyDomain, emptyUserAgent, invalidUserAgent,
    // invalidDomain, noSiteMatched, duplicateDomain.
    SettingsResult addSite(const SiteSetting& site);
    // Replaces the first entry whose domain is `domain` with `site`:
    // emptyUserAgent, invalidUserAgent, notFound (no entry has the domain
    // any more: then nothing is written). When the domain changes, the new
    // one follows the rules of addSite (emptyDomain, invalidDomain,
    // noSiteMatched, duplicateDomain when another entry names its site).
    SettingsResult updateSite(const std::string& domain, const SiteSetting& site);
    // The same without a change of domain.
    SettingsResult updateSite(const SiteSetting& site) { return updateSite(site.domain, site); }
    // Changes the first entry whose domain is `domain` as the change's own
    // transaction reads it, for a caller that edits what is stored (one
    // read of the list, not one to look and one to write): `edit` changes a
    // copy of that entry, or refuses with a result that is returned as it
    // is, nothing written. The domain stays as it is; the rest as
    // updateSite: emptyUserAgent, invalidUserAgent, notFound.
    SettingsResult editSite(const std::string& domain, const std::function<SettingsResult(SiteSetting&)>& edit);
    // Removes every entry with the domain. The list is written back and the
    // flag raised even when none matched (the extension then reloads what
    // is there); that case answers notFound.
    //
    // A stored list that does not read (text that is no list, or a value
    // of another type) counts as empty (it is shown as an empty list), but
    // before a change replaces it, its value is kept in a file beside the
    // store (keptCopy() of the result); when no copy can be made, nothing
    // is written and the change fails.
    SettingsResult removeSite(const std::string& domain);
    // Puts an entry back at the given position of the list (at its end
    // when the list is shorter), as undoing a removal does: the entry comes
    // back as it was stored, so its domain is not judged again, but the
    // other rules of addSite apply (emptyDomain, emptyUserAgent,
    // duplicateDomain when its site, or its very text, was listed again
    // meanwhile).
    SettingsResult insertSite(const SiteSetting& site, std::size_t position);

    // Raises "ShouldExtensionUpdate" and synchronizes.
    SettingsResult flagExtensionUpdate();

    // The extension's automatic refresh ("AutoRefreshEnabled"): off when
    // absent. Setting it writes the choice and raises the update flag in one
    // transaction, whatever was stored before: every switch of the toggle
    // (or command) tells the extension to read its settings again. The
    // commit is durable; no synchronize follows.
    bool autoRefreshEnabled() const;
    SettingsResult setAutoRefresh(bool enabled);

private:
    // Runs a change of the list: reads it, lets `edit` change it (or refuse
    // with a result), writes it back with the flag raised, all as one
    // transaction, then synchronizes.
    template <typename Edit>
    SettingsResult changeSites(Edit&& edit);

    platform::KeyValueStore& defaults_;
};

} // namespace vesmara
