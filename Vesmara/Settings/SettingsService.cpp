#include "SettingsService.h"

#include "Model/StoreKeys.h"
#include "Model/UnreadableData.h"
#include "Model/UserAgentText.h"

#include <algorithm>

namespace vesmara {
namespace {

// The list: empty when absent (or the empty text), none when what is
// stored does not read (a value of another type included).
std::optional<std::vector<SiteSetting>> decodeReadable(const StoredText& stored) {
    if (stored.foreign) return std::nullopt;
    return decodeSiteList(stored.text.value_or(""));
}

std::vector<SiteSetting> decodeSites(const StoredText& stored) {
    return decodeReadable(stored).value_or(std::vector<SiteSetting>{});
}

bool sameDomain(const SiteSetting& site, const std::string& domain) { return site.domain == domain; }

// An entry as it is stored: "the browser's own" keeps no user agent or
// viewport.
SiteSetting asStored(const SiteSetting& site) {
    if (!site.own) return site;
    return {site.domain, "", std::nullopt, true};
}

constexpr std::size_t noEntry = static_cast<std::size_t>(-1);

// Whether an entry other than the one at `except` names the site the domain
// names, or has the very text.
bool namedByAnother(const std::vector<SiteSetting>& sites, const std::string& domain, std::size_t except = noEntry) {
    const auto key = siteKey(domain);
    for (std::size_t i = 0; i < sites.size(); ++i) {
        if (i == except) continue;
        if (sites[i].domain == domain || (!key.empty() && siteKey(sites[i].domain) == key)) return true;
    }
    return false;
}

// Why a domain cannot be stored as a new entry's or as an entry's changed
// domain, or nothing when it can.
std::optional<SettingsResult> refusedDomain(const std::string& domain) {
    const auto problem = domainProblem(domain);
    switch (problem) {
    case DomainProblem::none: return std::nullopt;
    case DomainProblem::empty: return SettingsResult(SettingsResult::Status::emptyDomain);
    case DomainProblem::controlCharacter:
        return SettingsResult(SettingsResult::Status::invalidDomain, describeDomainProblem(problem, domain));
    case DomainProblem::matchesNoSite:
        return SettingsResult(SettingsResult::Status::noSiteMatched, describeDomainProblem(problem, domain));
    }
    return std::nullopt;
}

std::optional<SettingsResult> refusedUserAgent(const std::string& userAgent) {
    if (isOneLineText(userAgent)) return std::nullopt;
    return SettingsResult(SettingsResult::Status::invalidUserAgent,
                          "a user agent is one line of text; this one holds " +
                              std::string(controlCharacterName(userAgent)));
}

} // namespace

SettingsService::SettingsService(platform::KeyValueStore& sharedDefaults) : defaults_(sharedDefaults) {}

std::string SettingsService::globalUserAgent() const { return defaults_.string(keys::userAgent).value_or(""); }

std::string SettingsService::globalViewportString() const {
    return defaults_.string(keys::globalViewport).value_or("");
}

std::string SettingsService::siteSettingsText() const { return defaults_.string(keys::siteSettings).value_or(""); }

std::optional<Viewport> SettingsService::globalViewport() const {
    const auto text = globalViewportString();
    if (text.empty()) return std::nullopt;
    return viewportFromRawValue(text);
}

std::vector<SiteSetting> SettingsService::siteSettings() const {
    return decodeSites(readStoredText(defaults_, keys::siteSettings));
}

std::optional<std::vector<SiteSetting>> SettingsService::readableSiteSettings() const {
    return decodeReadable(readStoredText(defaults_, keys::siteSettings));
}

bool SettingsService::domainExists(const std::string& domain) const { return namedByAnother(siteSettings(), domain); }

SettingsResult SettingsService::setGlobalUserAgent(const std::string& userAgent) {
    if (auto refused = refusedUserAgent(userAgent)) return *refused;
    bool changed = false;
    auto written = defaults_.transaction([&](platform::KeyValueStore& store) {
        changed = store.string(keys::userAgent).value_or("") != userAgent;
        if (auto result = store.setString(userAgent, keys::userAgent); !result) return result;
        return changed ? store.setBool(true, keys::shouldExtensionUpdate) : platform::StoreResult();
    });
    if (!written || !changed) return SettingsResult::fromStore(written);
    return SettingsResult::fromStore(defaults_.synchronize());
}

SettingsResult SettingsService::setGlobalViewport(std::optional<Viewport> viewport) {
    const std::string text = viewport ? std::string(rawValue(*viewport)) : std::string();
    auto written = defaults_.transaction([&](platform::KeyValueStore& store) {
        if (auto result = store.setString(text, keys::globalViewport); !result) return result;
        return store.setBool(true, keys::shouldExtensionUpdate);
    });
    if (!written) return SettingsResult::fromStore(written);
    return SettingsResult::fromStore(defaults_.synchronize());
}

template <typename Edit>
SettingsResult SettingsService::changeSites(Edit&& edit) {
    SettingsResult outcome;
    bool ran = false;
    bool writes = false;
    std::filesystem::path keptCopy;
    std::size_t count = 0;
    auto written = defaults_.transaction([&](platform::KeyValueStore& store) -> platform::StoreResult {
        ran = true;
        const auto stored = readStoredText(store, keys::siteSettings);
        auto readable = decodeReadable(stored);
        auto sites = readable.value_or(std::vector<SiteSetting>{});
        outcome = edit(sites);
        writes = outcome.ok() || (outcome.status() == SettingsResult::Status::notFound && edit.writesWhenNotFound);
        // Refused before anything was written: the transaction ends empty.
        if (!writes) return platform::StoreResult::failure("refused");
        if (!readable) {
            auto kept = keepUnreadableCopy(store, keys::siteSettings, *stored.text);
            if (!kept.result) return kept.result;
            keptCopy = std::move(kept.path);
        }
        count = sites.size();
        if (auto result = store.setString(encodeSiteList(sites), keys::siteSettings); !result) return result;
        return store.setBool(true, keys::shouldExtensionUpdate);
    });
    if (!ran || (writes && !written)) return SettingsResult::fromStore(written);
    if (!writes) return outcome;
    outcome.setKeptCopy(keptCopy);
    outcome.setSiteCount(count);
    if (auto synced = defaults_.synchronize(); !synced) {
        auto failed = SettingsResult::fromStore(synced);
        failed.setKeptCopy(keptCopy);
        return failed;
    }
    return outcome;
}

SettingsResult SettingsService::addSite(const SiteSetting& given) {
    const SiteSetting site = asStored(given);
    if (site.domain.empty()) return SettingsResult::Status::emptyDomain;
    if (!site.own && site.userAgent.empty()) return SettingsResult::Status::emptyUserAgent;
    if (auto refused = refusedDomain(site.domain)) return *refused;
    if (auto refused = site.own ? std::nullopt : refusedUserAgent(site.userAgent)) return *refused;
    struct {
        const SiteSetting& site;
        bool writesWhenNotFound = false;
        SettingsResult operator()(std::vector<SiteSetting>& sites) const {
            if (namedByAnother(sites, site.domain)) return SettingsResult::Status::duplicateDomain;
            sites.push_back(site);
            return {};
        }
    } edit{site};
    return changeSites(edit);
}

SettingsResult SettingsService::insertSite(const SiteSetting& given, std::size_t position) {
    const SiteSetting site = asStored(given);
    if (site.domain.empty()) return SettingsResult::Status::emptyDomain;
    if (!site.own && site.userAgent.empty()) return SettingsResult::Status::emptyUserAgent;
    if (auto refused = site.own ? std::nullopt : refusedUserAgent(site.userAgent)) return *refused;
    struct {
        const SiteSetting& site;
        std::size_t position;
        bool writesWhenNotFound = false;
        SettingsResult operator()(std::vector<SiteSetting>& sites) const {
            if (namedByAnother(sites, site.domain)) return SettingsResult::Status::duplicateDomain;
            sites.insert(sites.begin() + static_cast<std::ptrdiff_t>(std::min(position, sites.size())), site);
            return {};
        }
    } edit{site, position};
    return changeSites(edit);
}

SettingsResult SettingsService::updateSite(const std::string& domain, const SiteSetting& given) {
    const SiteSetting site = asStored(given);
    const bool renamed = site.domain != domain;
    if (renamed && site.domain.empty()) return SettingsResult::Status::emptyDomain;
    if (!site.own && site.userAgent.empty()) return SettingsResult::Status::emptyUserAgent;
    if (renamed)
        if (auto refused = refusedDomain(site.domain)) return *refused;
    if (auto refused = site.own ? std::nullopt : refusedUserAgent(site.userAgent)) return *refused;
    struct {
        const std::string& domain;
        const SiteSetting& site;
        bool renamed;
        bool writesWhenNotFound = false;
        SettingsResult operator()(std::vector<SiteSetting>& sites) const {
            auto it = std::find_if(sites.begin(), sites.end(), [&](const SiteSetting& s) { return sameDomain(s, domain); });
            if (it == sites.end()) return SettingsResult::Status::notFound;
            // A domain kept as it was is not judged again (the list may hold
            // it from before the rules); a changed one must name a site of
            // its own.
            if (renamed && namedByAnother(sites, site.domain, static_cast<std::size_t>(it - sites.begin())))
                return SettingsResult::Status::duplicateDomain;
            *it = site;
            return {};
        }
    } edit{domain, site, renamed};
    return changeSites(edit);
}

SettingsResult SettingsService::editSite(const std::string& domain,
                                         const std::function<SettingsResult(SiteSetting&)>& change) {
    struct {
        const std::string& domain;
        const std::function<SettingsResult(SiteSetting&)>& change;
        bool writesWhenNotFound = false;
        SettingsResult operator()(std::vector<SiteSetting>& sites) const {
            auto it = std::find_if(sites.begin(), sites.end(), [&](const SiteSetting& s) { return sameDomain(s, domain); });
            if (it == sites.end()) return SettingsResult::Status::notFound;
            SiteSetting edited = *it;
            if (auto refused = change(edited); !refused.ok()) return refused;
            edited.domain = domain;
            edited = asStored(edited);
            if (!edited.own && edited.userAgent.empty()) return SettingsResult::Status::emptyUserAgent;
            if (auto refused = edited.own ? std::nullopt : refusedUserAgent(edited.userAgent)) return *refused;
            *it = std::move(edited);
            return {};
        }
    } edit{domain, change};
    return changeSites(edit);
}

SettingsResult SettingsService::removeSite(const std::string& domain) {
    struct {
        const std::string& domain;
        bool writesWhenNotFound = true;
        SettingsResult operator()(std::vector<SiteSetting>& sites) const {
            const auto removed = std::erase_if(sites, [&](const SiteSetting& s) { return sameDomain(s, domain); });
            return removed == 0 ? SettingsResult(SettingsResult::Status::notFound) : SettingsResult();
        }
    } edit{domain};
    return changeSites(edit);
}

SettingsResult SettingsService::flagExtensionUpdate() {
    if (auto raised = defaults_.setBool(true, keys::shouldExtensionUpdate); !raised)
        return SettingsResult::fromStore(raised);
    return SettingsResult::fromStore(defaults_.synchronize());
}

bool SettingsService::autoRefreshEnabled() const { return defaults_.boolean(keys::autoRefreshEnabled); }

SettingsResult SettingsService::setAutoRefresh(bool enabled) {
    return SettingsResult::fromStore(defaults_.transaction([&](platform::KeyValueStore& store) {
        if (auto result = store.setBool(enabled, keys::autoRefreshEnabled); !result) return result;
        return store.setBool(true, keys::shouldExtensionUpdate);
    }));
}

} // namespace vesmara
