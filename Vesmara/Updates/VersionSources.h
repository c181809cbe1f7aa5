#pragma once

// Where the newest stable browser versions come from: a Chrome versions JSON
// file, Microsoft's two Edge release-notes pages and the App Store lookup
// service. Every fetch is a plain GET through an HttpClient; the operations
// block their calling thread (the update engine runs them off the UI thread)
// and touch no shared state.

#include "Model/Utf8.h"
#include "Platform/HttpClient.h"
#include "Updates/EdgeReleaseNotes.h"
#include "Updates/VersionCheck.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vesmara::updates {

// The four addresses of the version sources.
struct Endpoints {
    std::string chromeVersionsURL;
    std::string edgeDesktopReleaseNotesURL;
    std::string edgeMobileReleaseNotesURL;
    std::string appStoreLookupURL;

    // The addresses this program was built with (CMake cache variables
    // VESMARA_CHROME_VERSIONS_URL, VESMARA_EDGE_DESKTOP_RELEASE_NOTES_URL,
    // VESMARA_EDGE_MOBILE_RELEASE_NOTES_URL, VESMARA_APP_STORE_LOOKUP_URL).
    static Endpoints fromBuild();

    // fromBuild, with each address replaceable by an environment variable of
    // the same name as its CMake variable (for runs against local servers).
    static Endpoints configured();
};

// ---- Decoded records --------------------------------------------------------

struct ChromeVersionEntry {
    std::string version;     // dotted, e.g. "131.0.6778.85"
    std::int64_t milestone;  // the major version, e.g. 131

    bool operator==(const ChromeVersionEntry&) const = default;
};

struct iTunesLookupResult {
    std::string version;
};

struct iTunesLookupResponse {
    std::int64_t resultCount = 0;  // decoded, never consulted
    std::vector<iTunesLookupResult> results;
};

// ---- Source tables ----------------------------------------------------------

struct iOSAppMapping {
    std::string_view presetNamePrefix;
    std::string_view appStoreId;
    std::string_view versionPattern;
    std::string_view versionPrefix;
    // How many digits the numbers after the major may have (see
    // versionFormFault).
    std::size_t buildDigits = maxVersionDigits;
};

// The Google App's versions end in a nine-digit build number
// ("345.0.689565472"), and it keeps growing.
inline constexpr std::array<iOSAppMapping, 3> iOSAppMappings{{
    {"Google Chrome", "535886823", "CriOS/[0-9.]+", "CriOS/"},
    {"Microsoft Edge", "1288723196", "EdgiOS/[0-9.]+", "EdgiOS/"},
    {"Google App", "284815942", "GSA/[0-9.]+", "GSA/", 10},
}};

struct ChromePlatform {
    std::string_view key;        // member name in the Chrome versions file
    std::string_view nameToken;  // text the preset name must contain
};

inline constexpr std::string_view chromeVersionPattern = "Chrome/[0-9.]+";
inline constexpr std::string_view chromeVersionPrefix = "Chrome/";

inline constexpr std::array<ChromePlatform, 2> chromePlatforms{{
    {"mac", "(macOS)"},
    {"android", "(Android)"},
}};

struct EdgeChannel {
    // The desktop page's Stable release, or the mobile page's release for
    // Android or for iOS (EdgeReleaseNotes.h).
    enum class Feed { desktop, android, iOS };
    Feed versionFrom;
    std::string_view nameToken;
    std::string_view versionPattern;
    std::string_view versionPrefix;
};

inline constexpr std::array<EdgeChannel, 3> edgeChannels{{
    {EdgeChannel::Feed::desktop, "(macOS)", "Edg/[0-9.]+", "Edg/"},
    {EdgeChannel::Feed::android, "(Android)", "EdgA/[0-9.]+", "EdgA/"},
    {EdgeChannel::Feed::iOS, "(iOS)", "EdgiOS/[0-9.]+", "EdgiOS/"},
}};

// ---- Results and errors -----------------------------------------------------

struct FetchError {
    enum class Kind {
        badServerResponse,    // status other than 200, or an Edge page that is not UTF-8
        resourceUnavailable,  // no stable-version heading, or no App Store result
        transport,            // the HTTP client's own failure (see httpError)
        decoding,             // the JSON did not decode strictly
    };
    Kind kind;
    std::string message;
    // Set for Kind::transport.
    std::optional<platform::HttpError> httpError;
    // Set when decoding failed because a version was not digits and dots:
    // the text the source sent (at most the first 64 bytes of it).
    std::optional<std::string> refusedVersion = {};
};

template <typename T>
class FetchResult {
public:
    FetchResult(T value) : value_(std::move(value)) {}
    FetchResult(FetchError error) : value_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(value_); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<T>(value_); }
    T& value() { return std::get<T>(value_); }
    const FetchError& error() const { return std::get<FetchError>(value_); }

private:
    std::variant<T, FetchError> value_;
};

using ChromeVersions = std::map<std::string, ChromeVersionEntry>;

struct EdgeVersions {
    std::optional<std::string> desktop;
    std::optional<std::string> android;  // from the mobile page
    std::optional<std::string> iOS;      // from the mobile page

    const std::optional<std::string>& forFeed(EdgeChannel::Feed feed) const {
        return feed == EdgeChannel::Feed::desktop ? desktop : feed == EdgeChannel::Feed::android ? android : iOS;
    }
};

// ---- Fetching ---------------------------------------------------------------

// How long fetching may take. A request that runs past its limit fails with
// a transport error of kind timedOut that says which limit it was.
struct SourceLimits {
    // One request, from its start to the end of its body, even while data
    // still arrives.
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(30)};
    // All requests of one fetchAll together.
    std::chrono::milliseconds checkTimeout{std::chrono::seconds(45)};
};

// What every source gave in one fetchAll, each on its own.
struct AllSourceResults {
    // One per row of iOSAppMappings, in table order.
    std::vector<FetchResult<std::string>> appStore;
    FetchResult<ChromeVersions> chrome;
    FetchResult<EdgePageVersions> edgeDesktop;
    FetchResult<EdgePageVersions> edgeMobile;

    // appStoreId to version for every lookup that succeeded.
    std::map<std::string, std::string> appStoreVersions() const;
    EdgeVersions edgeVersions() const;
};

class VersionSources {
public:
    VersionSources(Endpoints endpoints, const platform::HttpClient& client, SourceLimits limits = {});

    const Endpoints& endpoints() const { return endpoints_; }

    // Platform key to entry, from the Chrome versions file. One member whose
    // value is not a complete entry fails the whole call.
    FetchResult<ChromeVersions> fetchChromeVersions() const;

    // The versions one Edge release-notes page gives each row
    // (findEdgePageVersions); a page that gives none fails.
    FetchResult<EdgePageVersions> fetchEdgeVersion(const std::string& url) const;

    // Both Edge pages, fetched at the same time; a failed page gives nothing
    // for its half.
    EdgeVersions fetchEdgeVersions() const;

    // The current version of one app in the App Store.
    FetchResult<std::string> fetchAppStoreVersion(std::string_view appStoreId) const;

    // appStoreId to version for every row of iOSAppMappings whose lookup
    // succeeded; the three lookups run at the same time.
    std::map<std::string, std::string> fetchAppStoreVersions() const;

    // All six requests at the same time (three lookups, the Chrome file,
    // both Edge pages), within checkTimeout together; returns once every
    // one has ended. One that fails fails alone.
    AllSourceResults fetchAll() const;

    const SourceLimits& limits() const { return limits_; }

private:
    using Deadline = std::chrono::steady_clock::time_point;
    Deadline requestDeadline(Deadline checkDeadline = Deadline::max()) const;
    FetchResult<std::string> fetchBody(const std::string& url, Deadline deadline) const;
    FetchResult<ChromeVersions> fetchChromeVersions(Deadline deadline) const;
    FetchResult<EdgePageVersions> fetchEdgeVersion(const std::string& url, Deadline deadline) const;
    FetchResult<std::string> fetchAppStoreVersion(std::string_view appStoreId, Deadline deadline) const;

    Endpoints endpoints_;
    const platform::HttpClient& client_;
    SourceLimits limits_;
};

// ---- Parsing (exposed for tests and benchmarks) -----------------------------

// The replies are read as they stream past (a SAX read under the nesting
// bound of Platform/BoundedJson.h): only the members below are kept, so
// whatever else a reply holds costs no memory beyond its own text. The
// kept lists are bounded too; a longer one is a decoding failure.
inline constexpr std::size_t maxChromePlatforms = 1000;  // members of the Chrome file
inline constexpr std::size_t maxLookupResults = 1000;    // elements of "results"

FetchResult<ChromeVersions> decodeChromeVersions(std::string_view text);
FetchResult<iTunesLookupResponse> decodeLookupResponse(std::string_view text);

// A version as the sources may give it: one to four dot-separated runs of
// digits, at most 32 characters. Anything else from a source is that
// source's decoding failure: it is written into user agents, and from
// there into request headers.
bool isVersionText(std::string_view text);

// The marker form: the version of the first "Version a.b.c.d: ... (Stable)"
// in the text whose text between the colon and "(Stable)" holds no "(".
// The text must be valid UTF-8. A page is searched this way (over its text,
// not its markup) only when no heading of it reads as a release heading
// (EdgeReleaseNotes.h).
std::optional<std::string> findStableEdgeVersion(std::string_view page);

// The same search made by running the whole heading pattern over the page
// (slower; kept to check findStableEdgeVersion against, and to measure it).
std::optional<std::string> findStableEdgeVersionWithPattern(std::string_view page);

// The check a release-notes page must pass before it is searched (strict
// UTF-8, Model/Utf8.h).
using vesmara::isValidUtf8;

// The lookup address for one app: appStoreLookupURL with query key "id".
std::string appStoreLookupAddress(std::string_view appStoreLookupURL, std::string_view appStoreId);

} // namespace vesmara::updates
