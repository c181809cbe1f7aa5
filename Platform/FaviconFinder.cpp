#include "FaviconFinder.h"

#include "BoundedJson.h"
#include "HttpClient.h"

#include <curl/curl.h>
#include <gumbo.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

namespace vesmara::platform {
namespace {

using Clock = std::chrono::steady_clock;

bool isHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string asciiLowercase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), asciiLower);
    return lower;
}

std::vector<std::string> splitOnSpaces(std::string_view text) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isHtmlSpace(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !isHtmlSpace(text[i])) ++i;
        if (i > start) tokens.emplace_back(text.substr(start, i - start));
    }
    return tokens;
}

// --- Addresses -------------------------------------------------------------

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

std::string urlPart(CURLU* url, CURLUPart part) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK || !value) return {};
    std::string text(value);
    curl_free(value);
    return text;
}

bool hasHttpScheme(CURLU* url) {
    const std::string scheme = asciiLowercase(urlPart(url, CURLUPART_SCHEME));
    return scheme == "http" || scheme == "https";
}

// An absolute http or https address with a host, in normal form.
std::optional<std::string> httpAddress(const std::string& text) {
    UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
    if (!hasHttpScheme(url.get()) || urlPart(url.get(), CURLUPART_HOST).empty()) return std::nullopt;
    curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
    return urlPart(url.get(), CURLUPART_URL);
}

// A reference from a document (an href or a manifest's src) resolved against
// `base` the way a browser reads it: surrounding spaces and any tab or line
// break dropped, other unsafe characters percent-encoded. Nothing when the
// reference is empty or does not make an http or https address.
std::optional<std::string> resolveReference(const std::string& base, std::string_view reference) {
    std::string cleaned;
    for (char c : reference)
        if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
    const auto isEdge = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!cleaned.empty() && isEdge(cleaned.back())) cleaned.pop_back();
    const auto first = std::find_if_not(cleaned.begin(), cleaned.end(), isEdge);
    cleaned.erase(cleaned.begin(), first);
    if (cleaned.empty()) return std::nullopt;

    UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
    if (curl_url_set(url.get(), CURLUPART_URL, cleaned.c_str(), CURLU_URLENCODE) != CURLUE_OK) return std::nullopt;
    if (!hasHttpScheme(url.get()) || urlPart(url.get(), CURLUPART_HOST).empty()) return std::nullopt;
    curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
    return urlPart(url.get(), CURLUPART_URL);
}

// /favicon.ico on the scheme, host and port of `address`.
std::optional<std::string> siteRootIcon(const std::string& address) {
    UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) return std::nullopt;
    curl_url_set(url.get(), CURLUPART_USER, nullptr, 0);
    curl_url_set(url.get(), CURLUPART_PASSWORD, nullptr, 0);
    curl_url_set(url.get(), CURLUPART_QUERY, nullptr, 0);
    curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
    if (curl_url_set(url.get(), CURLUPART_PATH, "/favicon.ico", 0) != CURLUE_OK) return std::nullopt;
    return httpAddress(urlPart(url.get(), CURLUPART_URL));
}

// The internal endpoints a site address names itself: its host when that
// is an IP address that is not public, or loopback for "localhost" and the
// names under it, on the address's port.
std::vector<Endpoint> ownInternalEndpoints(const std::string& address) {
    UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) return {};
    char* portText = nullptr;
    if (curl_url_get(url.get(), CURLUPART_PORT, &portText, CURLU_DEFAULT_PORT) != CURLUE_OK || !portText) return {};
    const long port = std::strtol(portText, nullptr, 10);
    curl_free(portText);
    if (port <= 0 || port > 65535) return {};
    const auto onPort = [port](const IpAddress& ip) { return Endpoint{ip, static_cast<std::uint16_t>(port)}; };

    std::string host = asciiLowercase(urlPart(url.get(), CURLUPART_HOST));
    if (const auto ip = IpAddress::parse(host)) {
        if (isPublicAddress(*ip)) return {};
        return {onPort(*ip)};
    }
    if (host.ends_with('.')) host.pop_back();
    if (host == "localhost" || host.ends_with(".localhost"))
        return {onPort(IpAddress::v4(127, 0, 0, 1)), onPort(*IpAddress::parse("::1"))};
    return {};
}

// --- The document head -------------------------------------------------------

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// More attributes than any real head element carries.
constexpr int maxAttributesPerTag = 64;

// Reads the attributes of a tag from `i` (just after its name) to its '>'.
// Returns the position after the tag and counts the attributes; npos when
// the tag does not end.
std::size_t skipAttributes(std::string_view html, std::size_t i, int& count) {
    const std::size_t n = html.size();
    count = 0;
    while (true) {
        while (i < n && (isHtmlSpace(html[i]) || html[i] == '/')) ++i;
        if (i >= n) return std::string_view::npos;
        if (html[i] == '>') return i + 1;
        ++count;
        ++i;  // a name may begin with '='
        while (i < n && !isHtmlSpace(html[i]) && html[i] != '/' && html[i] != '>' && html[i] != '=') ++i;
        while (i < n && isHtmlSpace(html[i])) ++i;
        if (i >= n || html[i] != '=') continue;
        ++i;
        while (i < n && isHtmlSpace(html[i])) ++i;
        if (i < n && (html[i] == '"' || html[i] == '\'')) {
            const std::size_t close = html.find(html[i], i + 1);
            if (close == std::string_view::npos) return std::string_view::npos;
            i = close + 1;
        } else {
            while (i < n && !isHtmlSpace(html[i]) && html[i] != '>') ++i;
        }
    }
}

// Position of the case-insensitive `needle` at or after `from`, or npos.
std::size_t findNoCase(std::string_view haystack, std::string_view needle, std::size_t from) {
    const auto found = std::search(haystack.begin() + static_cast<std::ptrdiff_t>(std::min(from, haystack.size())),
                                   haystack.end(), needle.begin(), needle.end(),
                                   [](char a, char b) { return asciiLower(a) == asciiLower(b); });
    return found == haystack.end() ? std::string_view::npos : static_cast<std::size_t>(found - haystack.begin());
}

// The leading part of a document that makes up its head: everything before
// the first text, or the first element or tag that could hold others, once
// the body has begun. Icons are declared there, and it keeps the parser's
// work proportional to the input: the HTML parser needs time that grows much
// faster than the input for deeply nested elements or tags with thousands of
// attributes, which a hostile page can send in a couple of megabytes. Empty
// elements that start the body (a tracking <img> in the head, say) hold
// nothing, so declarations after them are still read.
std::string_view documentHead(std::string_view html) {
    const std::size_t n = html.size();
    std::size_t i = html.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    bool seenHtml = false;
    bool seenHead = false;
    bool inHead = true;
    while (i < n) {
        if (isHtmlSpace(html[i])) {
            ++i;
            continue;
        }
        if (html[i] != '<' || i + 1 >= n) return html.substr(0, i);
        const std::size_t tag = i;
        const char next = html[i + 1];
        if (html.substr(i).starts_with("<!--")) {
            const std::size_t close = html.find("-->", i + 2);
            if (close == std::string_view::npos) return html.substr(0, tag);
            i = close + 3;
            continue;
        }
        if (next == '!' || next == '?' || (next == '/' && !(i + 2 < n && isAsciiLetter(html[i + 2])))) {
            // Doctype, bogus comment, or a stray "</": up to the next '>'.
            const std::size_t close = html.find('>', i + 1);
            if (close == std::string_view::npos) return html.substr(0, tag);
            i = close + 1;
            continue;
        }
        const bool endTag = next == '/';
        i += endTag ? 2 : 1;
        if (!isAsciiLetter(html[i])) return html.substr(0, tag);  // "<" as text
        const std::size_t nameStart = i;
        while (i < n && !isHtmlSpace(html[i]) && html[i] != '/' && html[i] != '>') ++i;
        const std::string name = asciiLowercase(html.substr(nameStart, i - nameStart));
        int attributes = 0;
        i = skipAttributes(html, i, attributes);
        if (i == std::string_view::npos || attributes > maxAttributesPerTag) return html.substr(0, tag);

        if (endTag) {
            // Other end tags (</body>, </html>, </br>, </p>, ...) would open
            // the body.
            if (!isOneOf(name, {"head", "title", "style", "script", "noscript"})) return html.substr(0, tag);
            inHead = inHead && name != "head";
        } else if (name == "html" && !seenHtml) {
            seenHtml = true;
        } else if (name == "head" && !seenHead) {
            seenHead = true;
        } else if (name == "noscript" && inHead) {
            // Its content is read as head content (and may not nest).
        } else if (isOneOf(name, {"img", "br", "hr", "input", "wbr", "embed", "source", "track", "area"})) {
            inHead = false;
        } else if (!isOneOf(name, {"base", "link", "meta", "title", "style", "script", "basefont", "bgsound"})) {
            return html.substr(0, tag);
        } else if (name == "title" || name == "style" || name == "script") {
            // Their text is not markup: skip to the matching end tag.
            const std::size_t close = findNoCase(html, "</" + name, i);
            if (close == std::string_view::npos) return html.substr(0, tag);
            i = close;
        }
    }
    return html;
}

// --- Candidates --------------------------------------------------------------

// The area a `sizes` value declares: its largest "WxH", "any" above all,
// nothing declared as zero.
long long declaredArea(std::string_view sizes) {
    long long largest = 0;
    for (const std::string& token : splitOnSpaces(asciiLowercase(sizes))) {
        if (token == "any") return LLONG_MAX;
        const std::size_t x = token.find('x');
        if (x == std::string::npos || x == 0 || x + 1 == token.size()) continue;
        const std::string width = token.substr(0, x);
        const std::string height = token.substr(x + 1);
        const auto digits = [](const std::string& s) {
            return s.size() <= 9 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        if (!digits(width) || !digits(height)) continue;
        largest = std::max(largest, std::stoll(width) * std::stoll(height));
    }
    return largest;
}

struct Candidate {
    std::string reference;  // as written
    int rank = 0;           // lower goes first
    long long area = 0;     // larger goes first within a rank
};

// Best first; equal ones keep their order.
void order(std::vector<Candidate>& candidates) {
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.area > b.area;
    });
}

struct PageDeclarations {
    std::optional<std::string> base;      // first <base href>
    std::optional<std::string> manifest;  // first <link rel="manifest">
    std::vector<Candidate> icons;
};

const char* attribute(const GumboElement& element, const char* name) {
    const GumboAttribute* found = gumbo_get_attribute(&element.attributes, name);
    return found ? found->value : nullptr;
}

PageDeclarations readDeclarations(std::string_view html) {
    PageDeclarations declarations;
    const std::string_view head = documentHead(html);
    std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> output(
        gumbo_parse_with_options(&kGumboDefaultOptions, head.data(), head.size()),
        [](GumboOutput* parsed) { gumbo_destroy_output(&kGumboDefaultOptions, parsed); });
    if (!output) return declarations;

    std::vector<const GumboNode*> pending{output->root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT) continue;
        const GumboElement& element = node->v.element;
        for (unsigned i = element.children.length; i-- > 0;)
            pending.push_back(static_cast<const GumboNode*>(element.children.data[i]));

        const char* href = attribute(element, "href");
        if (!href) continue;
        if (element.tag == GUMBO_TAG_BASE) {
            if (!declarations.base) declarations.base = href;
            continue;
        }
        if (element.tag != GUMBO_TAG_LINK) continue;
        const char* rel = attribute(element, "rel");
        if (!rel) continue;
        bool touch = false;
        bool icon = false;
        bool manifest = false;
        for (const std::string& token : splitOnSpaces(asciiLowercase(rel))) {
            touch = touch || token == "apple-touch-icon" || token == "apple-touch-icon-precomposed";
            icon = icon || token == "icon";
            manifest = manifest || token == "manifest";
        }
        if (manifest && !declarations.manifest) declarations.manifest = href;
        if (touch || icon) {
            const char* sizes = attribute(element, "sizes");
            declarations.icons.push_back({href, touch ? 0 : 1, sizes ? declaredArea(sizes) : 0});
        }
    }
    order(declarations.icons);
    return declarations;
}

constexpr std::string_view preferredManifestIcon = "launcher-icon-4x.png";

std::vector<Candidate> readManifestIcons(const std::string& text) {
    std::vector<Candidate> icons;
    const auto parsed = parseBoundedJson(text);
    if (!parsed || !parsed->is_object()) return icons;
    const auto& manifest = *parsed;
    const auto list = manifest.find("icons");
    if (list == manifest.end() || !list->is_array()) return icons;
    for (const auto& entry : *list) {
        if (!entry.is_object()) continue;
        const auto src = entry.find("src");
        if (src == entry.end() || !src->is_string()) continue;
        const std::string& reference = src->get_ref<const std::string&>();
        const std::string_view path = std::string_view(reference).substr(0, reference.find_first_of("?#"));
        const auto sizes = entry.find("sizes");
        const long long area = sizes != entry.end() && sizes->is_string() ? declaredArea(sizes->get_ref<const std::string&>()) : 0;
        icons.push_back({reference, path.ends_with(preferredManifestIcon) ? 0 : 1, area});
    }
    order(icons);
    return icons;
}

// --- The lookup --------------------------------------------------------------

class Lookup {
public:
    Lookup(const FaviconFinderOptions& options, const FaviconValidator& accepts, std::stop_token stop)
        : options_(options), accepts_(accepts), stop_(std::move(stop)),
          deadline_(Clock::now() + options.lookupTimeout), requestsLeft_(options.maxRequests) {}

    std::optional<Favicon> run(const std::string& pageAddress) {
        const auto page = httpAddress(pageAddress);
        if (!page) return std::nullopt;
        peers_.publicOnly = true;
        peers_.alsoAllowed = ownInternalEndpoints(*page);
        peers_.alsoAllowed.insert(peers_.alsoAllowed.end(), options_.alsoReachable.begin(), options_.alsoReachable.end());

        std::string documentUrl = *page;
        PageDeclarations declarations;
        const HttpResult reply = fetch(*page, options_.maxPageBytes);
        if (reply.ok()) {
            if (!reply.response().effectiveUrl.empty()) documentUrl = reply.response().effectiveUrl;
            if (isSuccess(reply.response())) declarations = readDeclarations(reply.response().body);
        } else if (reply.error().kind == HttpError::Kind::transport ||
                   (reply.error().kind == HttpError::Kind::refusedAddress && reply.error().redirectCount == 0)) {
            return std::nullopt;  // the site cannot be reached at all, or may not be
        }

        std::string baseUrl = documentUrl;
        if (declarations.base)
            if (auto base = resolveReference(documentUrl, *declarations.base)) baseUrl = *base;

        for (const Candidate& icon : declarations.icons) {
            if (auto found = tryCandidate(resolveReference(baseUrl, icon.reference), Favicon::Source::declared))
                return found;
        }
        if (declarations.manifest) {
            if (auto found = tryManifest(resolveReference(baseUrl, *declarations.manifest))) return found;
        }
        return tryCandidate(siteRootIcon(documentUrl), Favicon::Source::siteRoot);
    }

private:
    static bool isSuccess(const HttpResponse& response) {
        return response.statusCode >= 200 && response.statusCode < 300;
    }

    // One GET within what is left of the lookup's requests and time. A
    // request that times out or is stopped ends the lookup.
    HttpResult fetch(const std::string& url, std::size_t maxBytes) {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
        if (over_ || requestsLeft_ <= 0 || remaining.count() <= 0 || stop_.stop_requested()) {
            over_ = true;
            return HttpError{HttpError::Kind::cancelled, "the lookup is over"};
        }
        CurlHttpClientOptions options;
        options.stallTimeout = options_.stallTimeout;
        options.totalTimeout = std::max(std::min(options_.requestTimeout, remaining), std::chrono::milliseconds(1));
        options.maxBodyBytes = maxBytes;
        options.maxRedirects = std::min<long>(options_.maxRedirects, requestsLeft_ - 1);
        options.userAgent = options_.userAgent;
        options.stopToken = stop_;
        options.peers = peers_;

        HttpResult result = CurlHttpClient(std::move(options)).get(url);
        const long redirects = result.ok() ? result.response().redirectCount : result.error().redirectCount;
        requestsLeft_ -= 1 + static_cast<int>(redirects);
        if (!result.ok() && (result.error().kind == HttpError::Kind::timedOut ||
                             result.error().kind == HttpError::Kind::cancelled))
            over_ = true;
        return result;
    }

    std::optional<Favicon> tryCandidate(const std::optional<std::string>& url, Favicon::Source source) {
        if (!url || over_ || !tried_.insert(*url).second) return std::nullopt;
        HttpResult reply = fetch(*url, options_.maxImageBytes);
        if (!reply.ok() || !isSuccess(reply.response())) return std::nullopt;
        HttpResponse& image = reply.response();
        if (image.body.empty() || stop_.stop_requested()) return std::nullopt;
        if (accepts_ && !accepts_(image.body)) return std::nullopt;
        return Favicon{source, image.effectiveUrl.empty() ? *url : std::move(image.effectiveUrl), std::move(image.body)};
    }

    std::optional<Favicon> tryManifest(const std::optional<std::string>& url) {
        if (!url || over_ || !tried_.insert(*url).second) return std::nullopt;
        const HttpResult reply = fetch(*url, options_.maxManifestBytes);
        if (!reply.ok() || !isSuccess(reply.response())) return std::nullopt;
        const std::string& manifestUrl = reply.response().effectiveUrl.empty() ? *url : reply.response().effectiveUrl;
        for (const Candidate& icon : readManifestIcons(reply.response().body)) {
            if (auto found = tryCandidate(resolveReference(manifestUrl, icon.reference), Favicon::Source::manifest))
                return found;
        }
        return std::nullopt;
    }

    const FaviconFinderOptions& options_;
    const FaviconValidator& accepts_;
    std::stop_token stop_;
    Clock::time_point deadline_;
    int requestsLeft_;
    bool over_ = false;
    std::set<std::string> tried_;
    PeerRule peers_;
};

} // namespace

FaviconFinder::FaviconFinder() : FaviconFinder(FaviconFinderOptions{}) {}

FaviconFinder::FaviconFinder(FaviconFinderOptions options) : options_(std::move(options)) {}

std::optional<Favicon> FaviconFinder::find(const std::string& pageAddress, const FaviconValidator& accepts,
                                           std::stop_token stop) const {
    return Lookup(options_, accepts, std::move(stop)).run(pageAddress);
}

FaviconDeclarations readFaviconDeclarations(std::string_view html) {
    PageDeclarations read = readDeclarations(html);
    FaviconDeclarations declarations{std::move(read.base), std::move(read.manifest), {}};
    for (Candidate& icon : read.icons) declarations.icons.push_back(std::move(icon.reference));
    return declarations;
}

std::vector<std::string> readManifestIconReferences(const std::string& manifest) {
    std::vector<std::string> references;
    for (Candidate& icon : readManifestIcons(manifest)) references.push_back(std::move(icon.reference));
    return references;
}

} // namespace vesmara::platform
