#include "VersionSources.h"

#include "Platform/BoundedJson.h"

#include <nlohmann/json.hpp>
#include <re2/re2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <system_error>

namespace vesmara::updates {

Endpoints Endpoints::configured() {
    Endpoints endpoints = fromBuild();
    auto override = [](const char* name, std::string& address) {
        if (const char* value = std::getenv(name); value && *value) address = value;
    };
    override("VESMARA_CHROME_VERSIONS_URL", endpoints.chromeVersionsURL);
    override("VESMARA_EDGE_DESKTOP_RELEASE_NOTES_URL", endpoints.edgeDesktopReleaseNotesURL);
    override("VESMARA_EDGE_MOBILE_RELEASE_NOTES_URL", endpoints.edgeMobileReleaseNotesURL);
    override("VESMARA_APP_STORE_LOOKUP_URL", endpoints.appStoreLookupURL);
    return endpoints;
}
namespace {

using nlohmann::json;

// Starts work on its own thread; when no thread can be had it runs when its
// result is asked for instead, so the caller still gets an answer.
template <typename Function>
auto startConcurrently(const Function& work) {
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, work);
    }
}

FetchError error(FetchError::Kind kind, std::string message) { return FetchError{kind, std::move(message), {}}; }

// A reply nested deeper than any the sources send is malformed.
std::optional<json> parse(std::string_view text) { return platform::parseBoundedJson(text); }

// A signed integer member, as a strict decoder reads one: an integral JSON
// number that fits in 64 bits.
bool readInteger(const json& object, const char* key, std::int64_t& out) {
    auto it = object.find(key);
    if (it == object.end()) return false;
    if (it->is_number_unsigned()) {
        auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(INT64_MAX)) return false;
        out = static_cast<std::int64_t>(value);
        return true;
    }
    if (!it->is_number_integer()) return false;
    out = it->get<std::int64_t>();
    return true;
}

bool readString(const json& object, const char* key, std::string& out) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

RE2::Options quietOptions() {
    RE2::Options options;
    options.set_log_errors(false);
    return options;
}

// The page patterns are pure ASCII and "(" never occurs inside a multi-byte
// UTF-8 sequence, so on (already validated) UTF-8 text matching byte by byte
// finds exactly what matching by code point finds; the byte automaton is
// smaller and faster.
RE2::Options pageOptions() {
    RE2::Options options = quietOptions();
    options.set_encoding(RE2::Options::EncodingLatin1);
    return options;
}

// The stable heading: a four-part version, a colon, then anything up to the
// next "(" (line breaks included), which must open "(Stable)".
const RE2& stableHeadingPattern() {
    static const RE2 pattern(R"(Version\s+(\d+\.\d+\.\d+\.\d+):[^(]*\(Stable\))", pageOptions());
    return pattern;
}

const RE2& fourPartVersionPattern() {
    static const RE2 pattern(R"(\d+\.\d+\.\d+\.\d+)", pageOptions());
    return pattern;
}

} // namespace

VersionSources::VersionSources(Endpoints endpoints, const platform::HttpClient& client, SourceLimits limits)
    : endpoints_(std::move(endpoints)), client_(client), limits_(limits) {}

VersionSources::Deadline VersionSources::requestDeadline(Deadline checkDeadline) const {
    return std::min(checkDeadline, std::chrono::steady_clock::now() + limits_.requestTimeout);
}

// Every source is accepted only as a complete reply with status 200.
FetchResult<std::string> VersionSources::fetchBody(const std::string& url, Deadline deadline) const {
    auto result = client_.get(url, platform::HttpRequestLimits{deadline});
    if (!result.ok()) {
        const bool late = result.error().kind == platform::HttpError::Kind::timedOut;
        FetchError failure = error(FetchError::Kind::transport, (late ? "timed out: " : "") + result.error().message);
        failure.httpError = result.error();
        return failure;
    }
    auto& response = result.response();
    if (response.statusCode != 200)
        return error(FetchError::Kind::badServerResponse, "status " + std::to_string(response.statusCode));
    return std::move(response.body);
}

bool isVersionText(std::string_view text) {
    if (text.empty() || text.size() > 32) return false;
    int parts = 1;
    bool digitSeen = false;
    for (char c : text) {
        if (c == '.') {
            if (!digitSeen || ++parts > 4) return false;
            digitSeen = false;
        } else if (c >= '0' && c <= '9') {
            digitSeen = true;
        } else {
            return false;
        }
    }
    return digitSeen;
}

FetchResult<ChromeVersions> decodeChromeVersions(std::string_view text) {
    auto value = parse(text);
    if (!value) return error(FetchError::Kind::decoding, "not JSON, or nested too deeply");
    if (!value->is_object()) return error(FetchError::Kind::decoding, "not a JSON object");
    ChromeVersions versions;
    for (const auto& [key, member] : value->items()) {
        ChromeVersionEntry entry{};
        if (!member.is_object() || !readString(member, "version", entry.version) ||
            !readInteger(member, "milestone", entry.milestone))
            return error(FetchError::Kind::decoding, "member \"" + key + "\" is not a version entry");
        if (!isVersionText(entry.version))
            return error(FetchError::Kind::decoding, "member \"" + key + "\" has no version of digits and dots");
        versions.emplace(key, std::move(entry));
    }
    return versions;
}

FetchResult<iTunesLookupResponse> decodeLookupResponse(std::string_view text) {
    auto value = parse(text);
    if (!value) return error(FetchError::Kind::decoding, "not JSON, or nested too deeply");
    if (!value->is_object()) return error(FetchError::Kind::decoding, "not a JSON object");
    iTunesLookupResponse response;
    if (!readInteger(*value, "resultCount", response.resultCount))
        return error(FetchError::Kind::decoding, "no integer \"resultCount\"");
    auto results = value->find("results");
    if (results == value->end() || !results->is_array())
        return error(FetchError::Kind::decoding, "no array \"results\"");
    for (const auto& element : *results) {
        iTunesLookupResult result;
        if (!element.is_object() || !readString(element, "version", result.version))
            return error(FetchError::Kind::decoding, "a result without a string \"version\"");
        if (!isVersionText(result.version))
            return error(FetchError::Kind::decoding, "a result whose version is not digits and dots");
        response.results.push_back(std::move(result));
    }
    return response;
}

namespace {

// The version in a stable heading found by either search.
std::optional<std::string> versionInHeading(re2::StringPiece heading) {
    re2::StringPiece version;
    if (!fourPartVersionPattern().Match(heading, 0, heading.size(), RE2::UNANCHORED, &version, 1))
        return std::nullopt;
    return std::string(version.data(), version.size());
}

// What \s matches in the heading pattern.
bool isPatternSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<std::string> findStableEdgeVersion(std::string_view page) {
    // The heading pattern made into a scan: every match starts with the
    // word "Version", so only where that word occurs (a memchr for its "V") is
    // "\s+\d+.\d+.\d+.\d+:" checked; "[^(]*\(Stable\)" then holds exactly when
    // the first "(" after the colon opens "(Stable)". The first "(" at or
    // after a place is remembered, so no stretch of the page is searched for
    // it twice. Finds what stableHeadingPattern finds, at the same place.
    constexpr std::string_view word = "Version";
    constexpr std::string_view marker = "(Stable)";
    const char* const begin = page.data();
    const std::size_t size = page.size();
    std::size_t paren = 0;
    bool parenFound = false;
    std::size_t from = 0;
    while (from + word.size() <= size) {
        // A capital V is rare in a page, so memchr does most of the work.
        const void* hit = std::memchr(begin + from, word.front(), size - from - word.size() + 1);
        if (!hit) break;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - begin);
        from = at + 1;
        if (page.compare(at, word.size(), word) != 0) continue;
        std::size_t i = at + word.size();
        const std::size_t spaces = i;
        while (i < size && isPatternSpace(page[i])) ++i;
        if (i == spaces) continue;
        bool number = true;
        for (int part = 0; part < 4 && number; ++part) {
            if (part > 0) {
                if (i >= size || page[i] != '.') number = false;
                ++i;
            }
            const std::size_t digits = i;
            while (i < size && isDigit(page[i])) ++i;
            if (i == digits) number = false;
        }
        if (!number || i >= size || page[i] != ':') continue;
        ++i;
        if (!parenFound || paren < i) {
            paren = page.find('(', i);
            parenFound = true;
        }
        // No "(" after this colon means none after any later heading either.
        if (paren == std::string_view::npos) return std::nullopt;
        if (page.compare(paren, marker.size(), marker) != 0) continue;
        return versionInHeading(re2::StringPiece(begin + at, paren + marker.size() - at));
    }
    return std::nullopt;
}

std::optional<std::string> findStableEdgeVersionWithPattern(std::string_view page) {
    re2::StringPiece heading;
    if (!stableHeadingPattern().Match(re2::StringPiece(page.data(), page.size()), 0, page.size(), RE2::UNANCHORED,
                                      &heading, 1))
        return std::nullopt;
    return versionInHeading(heading);
}

std::string appStoreLookupAddress(std::string_view appStoreLookupURL, std::string_view appStoreId) {
    std::string address(appStoreLookupURL);
    // The ids are decimal digits, so they go in as they are.
    address += address.find('?') == std::string::npos ? '?' : '&';
    address.append("id=").append(appStoreId);
    return address;
}

FetchResult<ChromeVersions> VersionSources::fetchChromeVersions() const { return fetchChromeVersions(requestDeadline()); }

FetchResult<ChromeVersions> VersionSources::fetchChromeVersions(Deadline deadline) const {
    auto body = fetchBody(endpoints_.chromeVersionsURL, deadline);
    if (!body) return body.error();
    return decodeChromeVersions(body.value());
}

FetchResult<std::string> VersionSources::fetchEdgeVersion(const std::string& url) const {
    return fetchEdgeVersion(url, requestDeadline());
}

FetchResult<std::string> VersionSources::fetchEdgeVersion(const std::string& url, Deadline deadline) const {
    auto body = fetchBody(url, deadline);
    if (!body) return body.error();
    if (!isValidUtf8(body.value())) return error(FetchError::Kind::badServerResponse, "page is not UTF-8");
    auto version = findStableEdgeVersion(body.value());
    if (!version) return error(FetchError::Kind::resourceUnavailable, "no stable version heading");
    if (!isVersionText(*version)) return error(FetchError::Kind::decoding, "the stable version is not digits and dots");
    return std::move(*version);
}

EdgeVersions VersionSources::fetchEdgeVersions() const {
    auto fetch = [this](const std::string& url) -> std::optional<std::string> {
        try {
            auto version = fetchEdgeVersion(url);
            if (!version) return std::nullopt;
            return std::move(version.value());
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    auto desktop = startConcurrently([&] { return fetch(endpoints_.edgeDesktopReleaseNotesURL); });
    auto mobile = startConcurrently([&] { return fetch(endpoints_.edgeMobileReleaseNotesURL); });
    EdgeVersions versions;
    versions.desktop = desktop.get();
    versions.mobile = mobile.get();
    return versions;
}

FetchResult<std::string> VersionSources::fetchAppStoreVersion(std::string_view appStoreId) const {
    return fetchAppStoreVersion(appStoreId, requestDeadline());
}

FetchResult<std::string> VersionSources::fetchAppStoreVersion(std::string_view appStoreId, Deadline deadline) const {
    auto body = fetchBody(appStoreLookupAddress(endpoints_.appStoreLookupURL, appStoreId), deadline);
    if (!body) return body.error();
    auto response = decodeLookupResponse(body.value());
    if (!response) return response.error();
    // Only the list counts; resultCount may disagree with it.
    if (response.value().results.empty()) return error(FetchError::Kind::resourceUnavailable, "no results");
    return std::move(response.value().results.front().version);
}

std::map<std::string, std::string> VersionSources::fetchAppStoreVersions() const {
    using Lookup = std::pair<std::string_view, std::optional<std::string>>;
    std::vector<std::future<Lookup>> lookups;
    lookups.reserve(iOSAppMappings.size());
    for (const auto& mapping : iOSAppMappings) {
        const std::string_view id = mapping.appStoreId;
        lookups.push_back(startConcurrently([this, id]() -> Lookup {
            try {
                auto version = fetchAppStoreVersion(id);
                if (!version) return {id, std::nullopt};
                return {id, std::move(version.value())};
            } catch (const std::exception&) {
                return {id, std::nullopt};
            }
        }));
    }
    // Keyed by id, so the order in which the lookups finish does not matter.
    std::map<std::string, std::string> versions;
    for (auto& lookup : lookups) {
        auto [id, version] = lookup.get();
        if (version) versions.emplace(std::string(id), std::move(*version));
    }
    return versions;
}

namespace {

// A fetch that throws (out of memory, say) fails like any other.
template <typename Fetch>
auto guarded(const Fetch& fetch) -> decltype(fetch()) {
    try {
        return fetch();
    } catch (const std::exception& e) {
        return error(FetchError::Kind::transport, e.what());
    }
}

} // namespace

AllSourceResults VersionSources::fetchAll() const {
    const auto checkDeadline = std::chrono::steady_clock::now() + limits_.checkTimeout;
    std::vector<std::future<FetchResult<std::string>>> lookups;
    lookups.reserve(iOSAppMappings.size());
    for (const auto& mapping : iOSAppMappings) {
        const std::string_view id = mapping.appStoreId;
        lookups.push_back(startConcurrently(
            [=, this] { return guarded([&] { return fetchAppStoreVersion(id, requestDeadline(checkDeadline)); }); }));
    }
    auto chrome = startConcurrently(
        [=, this] { return guarded([&] { return fetchChromeVersions(requestDeadline(checkDeadline)); }); });
    auto edge = [=, this](const std::string& url) {
        return startConcurrently(
            [=, this] { return guarded([&] { return fetchEdgeVersion(url, requestDeadline(checkDeadline)); }); });
    };
    auto desktop = edge(endpoints_.edgeDesktopReleaseNotesURL);
    auto mobile = edge(endpoints_.edgeMobileReleaseNotesURL);

    std::vector<FetchResult<std::string>> appStore;
    appStore.reserve(lookups.size());
    for (auto& lookup : lookups) appStore.push_back(lookup.get());
    return AllSourceResults{std::move(appStore), chrome.get(), desktop.get(), mobile.get()};
}

std::map<std::string, std::string> AllSourceResults::appStoreVersions() const {
    std::map<std::string, std::string> versions;
    for (std::size_t i = 0; i < appStore.size() && i < iOSAppMappings.size(); ++i)
        if (appStore[i]) versions.emplace(std::string(iOSAppMappings[i].appStoreId), appStore[i].value());
    return versions;
}

EdgeVersions AllSourceResults::edgeVersions() const {
    EdgeVersions versions;
    if (edgeDesktop) versions.desktop = edgeDesktop.value();
    if (edgeMobile) versions.mobile = edgeMobile.value();
    return versions;
}

} // namespace vesmara::updates
