#pragma once

#include "NetworkAddress.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace vesmara::platform {

// The bounds of one lookup. A site, friendly or not, costs at most
// maxRequests HTTP requests (every redirect counts as one), lookupTimeout of
// time, and the body caps below per request.
struct FaviconFinderOptions {
    // A request fails once nothing has moved for this long; a request that
    // times out ends the whole lookup, so a silent site costs one stall.
    std::chrono::milliseconds stallTimeout{std::chrono::seconds(10)};
    // Longest time one request may take, even while data keeps trickling in.
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(10)};
    // Longest time the whole lookup may take.
    std::chrono::milliseconds lookupTimeout{std::chrono::seconds(30)};
    // Redirects followed per request (http and https only).
    long maxRedirects = 5;
    // HTTP requests per lookup, redirects included.
    int maxRequests = 10;
    std::size_t maxPageBytes = std::size_t{2} << 20;
    std::size_t maxManifestBytes = std::size_t{256} << 10;
    std::size_t maxImageBytes = std::size_t{1} << 20;
    std::string userAgent = "Vesmara";
    // Endpoints besides the site's own (see FaviconFinder) that a lookup
    // may reach although their address is not public. None by default.
    std::vector<Endpoint> alsoReachable;
};

// An icon a lookup found and downloaded.
struct Favicon {
    enum class Source {
        declared,  // a <link rel=...> of the page
        manifest,  // an icon of the page's web-app manifest
        siteRoot,  // /favicon.ico at the root of the site
    };
    Source source = Source::declared;
    std::string url;    // where the image came from, after redirects
    std::string bytes;  // the image file as downloaded
};

// Says whether downloaded bytes are a usable image (typically: they decode).
using FaviconValidator = std::function<bool(const std::string& bytes)>;

// Finds and downloads the icon of a web site. The lookup, in this order:
//
//  1. the page itself (its final address after redirects, and its
//     <base href>, anchor relative addresses); its <link> elements with the
//     rel "apple-touch-icon" or "apple-touch-icon-precomposed" first, then
//     those with "icon" (so also "shortcut icon"); within each kind the
//     largest declared `sizes` first ("any" counts as the largest, no sizes
//     as the smallest), then in document order;
//  2. the icons of the web-app manifest (<link rel="manifest">): one whose
//     address ends in "launcher-icon-4x.png" first, then the largest;
//  3. /favicon.ico at the root of the site.
//
// Each candidate is downloaded and handed to the validator; the first it
// accepts is the answer. Only the document's head is read (see
// documentHead in the source). Candidates that are not http or https
// addresses are skipped, each address is fetched at most once, meta refresh
// is not followed, nothing is cached and nothing is logged. A page that
// cannot be reached, or any request that times out or runs past the
// lookup's budget, ends the lookup without an icon.
//
// Whatever a site names, the lookup connects only to public addresses
// (isPublicAddress; checked at every connection, so for names as they
// resolve then, and for every redirect), with one exception: the site
// itself, when the address the user gave names a loopback, private or
// other internal address, may be reached at exactly that address and port
// (for "localhost" and names under it: 127.0.0.1 and ::1 on that port). A
// site at 127.0.0.1:8080 can so show its own icon, but neither it nor a
// public site can make the lookup ask 127.0.0.1:8081, localhost:8081 or
// 192.168.1.1 for anything. A name that resolves to an internal address
// (an intranet host) is not the site's own address: such a site shows no
// icon unless it is entered by its address. Lookups use no proxy.
//
// Holds no state between calls: one finder may serve several threads.
class FaviconFinder {
public:
    FaviconFinder();
    explicit FaviconFinder(FaviconFinderOptions options);

    // Blocks until an icon was accepted or every candidate failed. An empty
    // validator accepts any non-empty body. Requesting a stop ends the
    // lookup without an icon (a running request notices within about a
    // second).
    std::optional<Favicon> find(const std::string& pageAddress, const FaviconValidator& accepts,
                                std::stop_token stop = {}) const;

    const FaviconFinderOptions& options() const { return options_; }

private:
    FaviconFinderOptions options_;
};

// The page address for a site the user typed: the text itself when it
// begins with "https://" or "http://" (case-sensitive), else "https://" in
// front of it.
inline std::string faviconPageAddress(std::string_view site) {
    if (site.starts_with("https://") || site.starts_with("http://")) return std::string(site);
    return "https://" + std::string(site);
}

// The lookup's two readers, exposed for tests and fuzzing: what a page's
// head declares (its <base href>, manifest and icon references, best icon
// first), and the icon references of a web-app manifest, best first.
struct FaviconDeclarations {
    std::optional<std::string> base;
    std::optional<std::string> manifest;
    std::vector<std::string> icons;
};
FaviconDeclarations readFaviconDeclarations(std::string_view html);
std::vector<std::string> readManifestIconReferences(const std::string& manifest);

} // namespace vesmara::platform
