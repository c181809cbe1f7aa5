#include "HttpClient.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace vesmara::platform {
namespace {

// libcurl must be initialised once per process before any handle exists, and
// that call is not itself thread-safe.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using Clock = std::chrono::steady_clock;

struct Transfer {
    std::string body;
    std::size_t maxBodyBytes = 0;
    bool tooLarge = false;

    Clock::duration stallTimeout{};
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastReceived = 0;
    curl_off_t lastSent = 0;
    bool stalled = false;

    std::stop_token stopToken;
    bool stopped = false;

    const PeerRule* peers = nullptr;
    std::string refusedPeer;  // the last address refused, as "address port N"

    // Ready for the next hop of a request.
    void restart() {
        body.clear();
        tooLarge = false;
        refusedPeer.clear();
        lastActivity = Clock::now();
        lastReceived = 0;
        lastSent = 0;
    }
};

enum class Scheme { http, https };

// The scheme of an absolute address when it is http or https (in any case).
std::optional<Scheme> schemeOf(std::string_view address) {
    const auto colon = address.find(':');
    if (colon == std::string_view::npos || address.substr(colon, 3) != "://") return std::nullopt;
    std::string scheme(address.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme == "http") return Scheme::http;
    if (scheme == "https") return Scheme::https;
    return std::nullopt;
}

// The statuses whose Location is followed.
bool isFollowedRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HttpError timeLimitError(Clock::time_point started, Clock::time_point deadline) {
    const auto limit = std::chrono::ceil<std::chrono::milliseconds>(deadline - started);
    return HttpError{HttpError::Kind::timedOut,
                     "took longer than the time limit of " + std::to_string(limit.count()) + " ms"};
}

// Keeps the body, or stops the transfer as soon as it would grow past the
// cap (returning less than was offered makes libcurl abort).
std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (length > transfer->maxBodyBytes - transfer->body.size()) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, length);
    return length;
}

// Ends the transfer once no byte has moved in either direction for the stall
// timeout. libcurl calls this often while data flows and about once a second
// while it does not, which bounds how late a stall is noticed.
int watchProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->stopToken.stop_requested()) {
        transfer->stopped = true;
        return 1;
    }
    const auto now = Clock::now();
    if (received != transfer->lastReceived || sent != transfer->lastSent) {
        transfer->lastReceived = received;
        transfer->lastSent = sent;
        transfer->lastActivity = now;
        return 0;
    }
    if (now - transfer->lastActivity < transfer->stallTimeout) return 0;
    transfer->stalled = true;
    return 1;
}

// Opens the socket of each connection libcurl makes, once the address it
// goes to is known (after any name lookup, for every address it tries), and
// only when the rule allows that address.
curl_socket_t openAllowedSocket(void* user, curlsocktype purpose, curl_sockaddr* address) {
    auto* transfer = static_cast<Transfer*>(user);
    if (purpose != CURLSOCKTYPE_IPCXN || !address) return CURL_SOCKET_BAD;
    if (transfer->peers && transfer->peers->publicOnly) {
        const auto endpoint = Endpoint::fromSocketAddress(&address->addr, address->addrlen);
        if (!endpoint || !transfer->peers->allows(*endpoint)) {
            transfer->refusedPeer =
                endpoint ? endpoint->address.text() + " port " + std::to_string(endpoint->port) : "a socket that is not IP";
            return CURL_SOCKET_BAD;
        }
    }
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

struct HandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

HttpError makeError(CURLcode code, const Transfer& transfer, const char* detail) {
    HttpError error;
    error.message = curl_easy_strerror(code);
    if (detail && *detail) error.message.append(": ").append(detail);
    if (transfer.stopped) {
        error.kind = HttpError::Kind::cancelled;
        error.message = "cancelled";
    } else if (!transfer.refusedPeer.empty() && code == CURLE_COULDNT_CONNECT) {
        error.kind = HttpError::Kind::refusedAddress;
        error.message = "refused to connect to " + transfer.refusedPeer + ": not a public address";
    } else if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        error.kind = HttpError::Kind::bodyTooLarge;
        error.message = "response body larger than " + std::to_string(transfer.maxBodyBytes) + " bytes";
    } else if (transfer.stalled || code == CURLE_OPERATION_TIMEDOUT) {
        error.kind = HttpError::Kind::timedOut;
        if (transfer.stalled) error.message = "no data for longer than the stall timeout";
    } else if (code == CURLE_TOO_MANY_REDIRECTS) {
        error.kind = HttpError::Kind::tooManyRedirects;
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        error.kind = HttpError::Kind::unsupportedScheme;
    } else {
        error.kind = HttpError::Kind::transport;
    }
    return error;
}

// When the whole request must have ended: the caller's deadline, or the
// client's total time from the start when that comes first.
Clock::time_point requestDeadline(Clock::time_point started, const HttpRequestLimits& limits,
                                  std::chrono::milliseconds totalTimeout) {
    if (totalTimeout.count() <= 0) return limits.deadline;
    return std::min(limits.deadline, started + totalTimeout);
}

// What stays the same for every hop of a request: the schemes, the checks
// of certificates, the stall and size limits and where the body goes.
void setTransferOptions(CURL* curl, const CurlHttpClientOptions& options, Transfer& transfer, char* detail) {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    // Timeouts must not use signals: requests run on several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);

    // Only http and https. Redirects are followed by the caller, one hop at
    // a time, so that each hop's address is checked before it is asked for.
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);

    // Certificates and host names are always checked.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options.caFile.c_str());

    // A stalled request fails: connecting may take at most the stall time,
    // and after that the transfer ends once nothing has moved for the stall
    // time. The total time, when there is one, bounds all hops together
    // (setTimeLeft).
    const auto connectTimeout = std::max<std::chrono::milliseconds>(options.stallTimeout, std::chrono::milliseconds(1));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &watchProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    // Refuse an announced oversized body before reading it; bodies without a
    // length are stopped by receiveBody.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &receiveBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

    // Every encoding this libcurl can decode; the cap applies to the decoded
    // body.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, options.userAgent.c_str());

    // Every connection goes to an address the rule allows. Through a proxy
    // only the proxy's address would be seen, so a request that keeps to
    // public addresses uses none (an empty proxy overrides the
    // environment's).
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &openAllowedSocket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &transfer);
    if (options.peers.publicOnly) curl_easy_setopt(curl, CURLOPT_PROXY, "");
}

// Gives the next hop what is left of the deadline; fails once none is left.
std::optional<HttpError> setTimeLeft(CURL* curl, Clock::time_point started, Clock::time_point deadline) {
    if (deadline == Clock::time_point::max()) return std::nullopt;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return timeLimitError(started, deadline);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    return std::nullopt;
}

// Asks for one address, without following where it leads.
CURLcode performHop(CURL* curl, const std::string& address, Transfer& transfer, char* detail) {
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    transfer.restart();
    detail[0] = '\0';
    return curl_easy_perform(curl);
}

// Why a hop failed. libcurl's own timeout is the request's time limit
// unless the transfer stalled first or the deadline is not yet reached.
HttpError hopError(CURLcode code, const Transfer& transfer, const char* detail, Clock::time_point started,
                   Clock::time_point deadline) {
    if (code == CURLE_OPERATION_TIMEDOUT && !transfer.stalled && Clock::now() >= deadline)
        return timeLimitError(started, deadline);
    return makeError(code, transfer, detail);
}

// Where the response sends the request on, when it is a redirect this
// client follows; nothing for any other response.
const char* followedLocation(CURL* curl, long status) {
    char* location = nullptr;
    if (!isFollowedRedirect(status) || curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) != CURLE_OK)
        return nullptr;
    return location;
}

// Whether a request at `from`, after `redirects` redirects, may follow one
// more to `to`: nothing when it may, else why not.
std::optional<HttpError> refusedRedirect(std::string_view from, std::string_view to, long redirects,
                                         long maxRedirects) {
    if (redirects >= maxRedirects)
        return HttpError{HttpError::Kind::tooManyRedirects, "more than " + std::to_string(maxRedirects) + " redirects"};
    // An address without a scheme is asked for as http.
    const auto fromScheme = schemeOf(from).value_or(Scheme::http);
    const auto toScheme = schemeOf(to);
    if (!toScheme) return HttpError{HttpError::Kind::unsupportedScheme, "redirect to an address that is not http or https"};
    if (fromScheme == Scheme::https && *toScheme == Scheme::http)
        return HttpError{HttpError::Kind::insecureRedirect, "redirect from https to http refused"};
    return std::nullopt;
}

// The response of the last hop, with the body it brought.
HttpResponse finalResponse(CURL* curl, long status, long redirects, Transfer& transfer) {
    HttpResponse response;
    response.statusCode = status;
    response.redirectCount = redirects;
    if (char* effective = nullptr; curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        response.effectiveUrl = effective;
    response.body = std::move(transfer.body);
    return response;
}

} // namespace

CurlHttpClient::CurlHttpClient() : CurlHttpClient(CurlHttpClientOptions{}) {}

CurlHttpClient::CurlHttpClient(CurlHttpClientOptions options) : options_(std::move(options)) {
    initialiseCurlOnce();
}

HttpResult CurlHttpClient::get(const std::string& url, const HttpRequestLimits& limits) const {
    if (options_.stopToken.stop_requested()) return HttpError{HttpError::Kind::cancelled, "cancelled"};
    std::unique_ptr<CURL, HandleDeleter> handle(curl_easy_init());
    if (!handle) return HttpError{HttpError::Kind::transport, "cannot create a transfer handle"};
    CURL* curl = handle.get();

    const auto started = Clock::now();
    const auto deadline = requestDeadline(started, limits, options_.totalTimeout);
    Transfer transfer;
    transfer.maxBodyBytes = options_.maxBodyBytes;
    transfer.stallTimeout = options_.stallTimeout;
    transfer.stopToken = options_.stopToken;
    transfer.peers = &options_.peers;
    char detail[CURL_ERROR_SIZE] = {};
    setTransferOptions(curl, options_, transfer, detail);

    // One hop at a time: each redirect is judged before its address is
    // asked for, and every failure says how many redirects came before it.
    std::string address = url;
    long redirects = 0;
    auto fail = [&](HttpError error) {
        error.redirectCount = redirects;
        return error;
    };
    for (;;) {
        if (auto late = setTimeLeft(curl, started, deadline)) return fail(std::move(*late));
        if (const CURLcode code = performHop(curl, address, transfer, detail); code != CURLE_OK)
            return fail(hopError(code, transfer, detail, started, deadline));

        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        const char* location = followedLocation(curl, status);
        if (!location) return finalResponse(curl, status, redirects, transfer);
        if (auto refused = refusedRedirect(address, location, redirects, options_.maxRedirects))
            return fail(std::move(*refused));
        address = location;
        ++redirects;
    }
}

} // namespace vesmara::platform
