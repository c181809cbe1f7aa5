#include "VersionSources.h"

#include "Platform/BoundedJson.h"

#include <nlohmann/json.hpp>
#include <re2/re2.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <optional>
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

namespace {

// What a reader keeps of a text it refused, for the failure's message.
std::string refusedText(std::string_view text) { return std::string(text.substr(0, 64)); }

// The common part of the two reply readers. A reader keeps only what it
// looks for; every event of a value it has no use for is passed over,
// however deeply that value nests (the nesting itself is bounded by
// DepthLimitedSax), and nothing of it is kept.
class ReplyReader {
public:
    using json = nlohmann::json;

    virtual ~ReplyReader() = default;

    // Why the reader stopped the parse, when it did.
    std::optional<FetchError> failure;

    bool null() { return skipping() || scalar(Value::other); }
    bool boolean(bool) { return skipping() || scalar(Value::other); }
    bool number_float(json::number_float_t, const json::string_t&) { return skipping() || scalar(Value::other); }
    bool number_integer(json::number_integer_t value) {
        if (skipping()) return true;
        integer_ = value;
        return scalar(Value::integer);
    }
    bool number_unsigned(json::number_unsigned_t value) {
        if (skipping()) return true;
        // A signed 64-bit member, as a strict decoder reads one.
        if (value > static_cast<json::number_unsigned_t>(INT64_MAX)) return scalar(Value::other);
        integer_ = static_cast<std::int64_t>(value);
        return scalar(Value::integer);
    }
    bool string(json::string_t& value) {
        if (skipping()) return true;
        string_ = std::move(value);
        const bool goOn = scalar(Value::string);
        std::string().swap(string_);  // nothing of a long text stays
        return goOn;
    }
    bool binary(json::binary_t&) { return skipping() || scalar(Value::other); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

protected:
    enum class Value { string, integer, other };

    // How many of the containers the reader looks into are open.
    std::size_t depth_ = 0;
    // The scalar just read (string_ may be taken).
    std::int64_t integer_ = 0;
    std::string string_;

    // A scalar at the reader's own depth (not inside a passed-over value).
    virtual bool scalar(Value kind) = 0;

    bool skipping() const { return skip_ > 0; }
    // Passes over the rest of the container that just started.
    bool skipContainer() { return skip_ = 1, true; }
    bool enterSkipped() { return ++skip_, true; }
    bool leaveSkipped() { return --skip_, true; }
    bool stop(std::string message) { return failure = error(FetchError::Kind::decoding, std::move(message)), false; }

private:
    std::size_t skip_ = 0;
};

// The Chrome versions file: an object whose every member is an entry with
// a string "version" and an integer "milestone". As in an object read
// whole, a member named twice counts as its last value; whether every
// member is an entry is judged at the end, in name order.
class ChromeVersionsReader final : public ReplyReader {
public:
    struct Member {
        std::optional<ChromeVersionEntry> entry;  // nothing: not a complete entry
        std::string fault;
        std::optional<std::string> refused;
    };
    std::map<std::string, Member> members;

    bool start_object(std::size_t) {
        if (skipping()) return enterSkipped();
        switch (depth_) {
        case 0: break;
        case 1:  // an entry
            version_.reset();
            milestone_.reset();
            break;
        default:  // a member of an entry
            forgetField();
            return skipContainer();
        }
        ++depth_;
        return true;
    }
    bool start_array(std::size_t) {
        if (skipping()) return enterSkipped();
        if (depth_ == 0) return stop("not a JSON object");
        if (depth_ == 1 && !brokenMember()) return false;
        if (depth_ == 2) forgetField();
        return skipContainer();
    }
    bool end_array() { return skipping() ? leaveSkipped() : true; }
    bool key(json::string_t& name) {
        if (skipping()) return true;
        if (depth_ == 1) memberName_ = std::move(name);
        else field_ = std::move(name);
        return true;
    }
    bool end_object() {
        if (skipping()) return leaveSkipped();
        if (--depth_ != 1) return true;
        // The end of an entry.
        Member member;
        if (!version_ || !milestone_) {
            member.fault = "member \"" + shownVersion(memberName_) + "\" is not a version entry";
        } else if (!isVersionText(*version_)) {
            member.fault = "member \"" + shownVersion(memberName_) + "\" has no version of digits and dots";
            member.refused = refusedText(*version_);
        } else {
            member.entry = ChromeVersionEntry{std::move(*version_), *milestone_};
        }
        return keep(std::move(member));
    }

private:
    std::string memberName_, field_;
    std::optional<std::string> version_;
    std::optional<std::int64_t> milestone_;

    bool scalar(Value kind) override {
        if (depth_ == 0) return stop("not a JSON object");
        if (depth_ == 1) return brokenMember();
        if (field_ == "version") {
            if (kind == Value::string) version_ = std::move(string_);
            else version_.reset();
        } else if (field_ == "milestone") {
            if (kind == Value::integer) milestone_ = integer_;
            else milestone_.reset();
        }
        return true;
    }
    // A container where an entry's "version" or "milestone" should be makes
    // that member count as missing.
    void forgetField() {
        if (field_ == "version") version_.reset();
        else if (field_ == "milestone") milestone_.reset();
    }
    bool brokenMember() {
        return keep(Member{std::nullopt, "member \"" + shownVersion(memberName_) + "\" is not a version entry", {}});
    }
    bool keep(Member member) {
        members.insert_or_assign(std::move(memberName_), std::move(member));
        if (members.size() > maxChromePlatforms)
            return stop("more than " + std::to_string(maxChromePlatforms) + " members");
        return true;
    }
};

// An App Store lookup reply: an object with an integer "resultCount" and an
// array "results" whose every element has a string "version". A member
// named twice counts as its last value.
class LookupReader final : public ReplyReader {
public:
    std::optional<std::int64_t> resultCount;
    bool hasResults = false;  // the last "results" was an array
    std::vector<iTunesLookupResult> results;
    std::optional<FetchError> brokenResult;  // the first element of the last array that was no result

    bool start_object(std::size_t) {
        if (skipping()) return enterSkipped();
        switch (depth_) {
        case 0: break;
        case 1:  // a member of the reply that is an object
            scalar(Value::other);
            return skipContainer();
        case 2:  // an element of "results"
            version_.reset();
            break;
        default:  // a member of an element
            if (field_ == "version") version_.reset();
            return skipContainer();
        }
        ++depth_;
        return true;
    }
    bool start_array(std::size_t) {
        if (skipping()) return enterSkipped();
        if (depth_ == 0) return stop("not a JSON object");
        if (depth_ == 1 && member_ == "results") {
            hasResults = true;
            results.clear();
            brokenResult.reset();
            ++depth_;
            return true;
        }
        if (depth_ == 1) scalar(Value::other);
        else if (depth_ == 2) breakResult("a result without a string \"version\"");
        else if (field_ == "version") version_.reset();
        skipContainer();
        return true;
    }
    bool end_array() {
        if (skipping()) return leaveSkipped();
        --depth_;  // the end of "results"
        return true;
    }
    bool key(json::string_t& name) {
        if (skipping()) return true;
        if (depth_ == 1) member_ = std::move(name);
        else field_ = std::move(name);
        return true;
    }
    bool end_object() {
        if (skipping()) return leaveSkipped();
        if (--depth_ != 2) return true;
        // The end of an element of "results".
        if (!version_) return breakResult("a result without a string \"version\"");
        if (!isVersionText(*version_))
            return breakResult("a result whose version is not digits and dots", refusedText(*version_));
        if (results.size() == maxLookupResults)
            return stop("more than " + std::to_string(maxLookupResults) + " results");
        results.push_back(iTunesLookupResult{std::move(*version_)});
        return true;
    }

private:
    std::string member_, field_;
    std::optional<std::string> version_;

    bool scalar(Value kind) override {
        if (depth_ == 0) return stop("not a JSON object");
        if (depth_ == 1) {
            if (member_ == "resultCount") {
                if (kind == Value::integer) resultCount = integer_;
                else resultCount.reset();
            } else if (member_ == "results") {
                hasResults = false;
                results.clear();
                brokenResult.reset();
            }
            return true;
        }
        if (depth_ == 2) return breakResult("a result without a string \"version\"");
        if (field_ == "version") {
            if (kind == Value::string) version_ = std::move(string_);
            else version_.reset();
        }
        return true;
    }
    bool breakResult(std::string message, std::optional<std::string> refused = std::nullopt) {
        if (!brokenResult) brokenResult = FetchError{FetchError::Kind::decoding, std::move(message), {}, std::move(refused)};
        return true;
    }
};

FetchError notJson() { return error(FetchError::Kind::decoding, "not JSON, or nested too deeply"); }

} // namespace

FetchResult<ChromeVersions> decodeChromeVersions(std::string_view text) {
    ChromeVersionsReader reader;
    if (!platform::saxParseBounded(text, reader)) return reader.failure.value_or(notJson());
    ChromeVersions versions;
    for (auto& [name, member] : reader.members) {
        if (!member.entry) return FetchError{FetchError::Kind::decoding, member.fault, {}, member.refused};
        versions.emplace(name, std::move(*member.entry));
    }
    return versions;
}

FetchResult<iTunesLookupResponse> decodeLookupResponse(std::string_view text) {
    LookupReader reader;
    if (!platform::saxParseBounded(text, reader)) return reader.failure.value_or(notJson());
    if (!reader.resultCount) return error(FetchError::Kind::decoding, "no integer \"resultCount\"");
    if (!reader.hasResults) return error(FetchError::Kind::decoding, "no array \"results\"");
    if (reader.brokenResult) return *reader.brokenResult;
    return iTunesLookupResponse{*reader.resultCount, std::move(reader.results)};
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

FetchResult<EdgePageVersions> VersionSources::fetchEdgeVersion(const std::string& url) const {
    return fetchEdgeVersion(url, requestDeadline());
}

FetchResult<EdgePageVersions> VersionSources::fetchEdgeVersion(const std::string& url, Deadline deadline) const {
    auto body = fetchBody(url, deadline);
    if (!body) return body.error();
    if (!isValidUtf8(body.value())) return error(FetchError::Kind::badServerResponse, "page is not UTF-8");
    auto versions = findEdgePageVersions(body.value());
    if (!versions.stable && !versions.android && !versions.iOS)
        return error(FetchError::Kind::resourceUnavailable, "no stable version heading");
    for (const auto* version : {&versions.stable, &versions.android, &versions.iOS})
        if (*version && !isVersionText(**version))
            return error(FetchError::Kind::decoding, "the stable version is not digits and dots");
    return versions;
}

EdgeVersions VersionSources::fetchEdgeVersions() const {
    auto fetch = [this](const std::string& url) -> EdgePageVersions {
        try {
            auto versions = fetchEdgeVersion(url);
            if (!versions) return {};
            return std::move(versions.value());
        } catch (const std::exception&) {
            return {};
        }
    };
    auto desktop = startConcurrently([&] { return fetch(endpoints_.edgeDesktopReleaseNotesURL); });
    auto mobile = startConcurrently([&] { return fetch(endpoints_.edgeMobileReleaseNotesURL); });
    const EdgePageVersions desktopPage = desktop.get();
    const EdgePageVersions mobilePage = mobile.get();
    return EdgeVersions{desktopPage.stable, mobilePage.android, mobilePage.iOS};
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
    if (edgeDesktop) versions.desktop = edgeDesktop.value().stable;
    if (edgeMobile) {
        versions.android = edgeMobile.value().android;
        versions.iOS = edgeMobile.value().iOS;
    }
    return versions;
}

} // namespace vesmara::updates
