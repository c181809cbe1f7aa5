#pragma once

#include "NetworkAddress.h"

#include <chrono>
#include <cstddef>
#include <stop_token>
#include <string>
#include <variant>

namespace vesmara::platform {

// A complete HTTP reply: whatever status the server sent, with its body.
struct HttpResponse {
    long statusCode = 0;
    std::string body;
    // The address that gave this reply, after any redirects.
    std::string effectiveUrl;
    // How many redirects were followed to get here.
    long redirectCount = 0;
};

// Why a request produced no reply.
struct HttpError {
    enum class Kind {
        transport,          // resolving, connecting, TLS or protocol failure
        timedOut,           // nothing arrived for longer than the stall timeout, or the total time ran out
        bodyTooLarge,       // the body went over the size cap
        tooManyRedirects,   // more redirects than the client follows
        unsupportedScheme,  // the address, or a redirect, is not http or https
        insecureRedirect,   // a redirect from https to plain http
        cancelled,          // the caller asked for the request to stop
        refusedAddress,     // the server, or a redirect's, is at an address the client may not reach
    };
    Kind kind = Kind::transport;
    std::string message;
    // How many redirects were followed before the failure.
    long redirectCount = 0;
};

// Either a reply (of any status) or an error.
class HttpResult {
public:
    HttpResult(HttpResponse response) : value_(std::move(response)) {}
    HttpResult(HttpError error) : value_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<HttpResponse>(value_); }
    const HttpResponse& response() const { return std::get<HttpResponse>(value_); }
    HttpResponse& response() { return std::get<HttpResponse>(value_); }
    const HttpError& error() const { return std::get<HttpError>(value_); }

private:
    std::variant<HttpResponse, HttpError> value_;
};

// What one request may take on top of the client's own limits.
struct HttpRequestLimits {
    // The request fails with Kind::timedOut once this time has come, even
    // while data still moves. The default sets no deadline.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

// Plain HTTP GETs. Implementations may be used from several threads at once.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    // GETs an http or https address and blocks until the whole reply is in
    // or the request failed.
    HttpResult get(const std::string& url) const { return get(url, HttpRequestLimits{}); }
    virtual HttpResult get(const std::string& url, const HttpRequestLimits& limits) const = 0;
};

struct CurlHttpClientOptions {
    // A request fails once no data has moved for this long; this also bounds
    // connecting. Noticed within about a second after it passes.
    std::chrono::milliseconds stallTimeout{std::chrono::seconds(60)};
    // Bodies longer than this fail the request instead of being kept.
    std::size_t maxBodyBytes = std::size_t{16} << 20;
    // Redirects followed per request: only to http and https addresses, and
    // never from https down to http.
    long maxRedirects = 5;
    std::string userAgent = "Vesmara";
    // A request fails once it has taken this long in all (redirects
    // included), even while data still moves; zero means no such limit.
    std::chrono::milliseconds totalTimeout{0};
    // Requesting a stop fails the running request (noticed within about a
    // second) and any later one with Kind::cancelled.
    std::stop_token stopToken{};
    // Certificates to trust instead of the system's (a PEM file); empty
    // means the system's. For servers of tests.
    std::string caFile{};
    // The addresses the client may connect to. Each connection is checked
    // at the address it is about to be opened to, which is the address a
    // name resolves to at that moment, on every hop of a redirect. With
    // publicOnly set, requests go straight to the server (never through a
    // proxy, whose address is all the client would see), and a request whose
    // every address is refused fails with Kind::refusedAddress before any
    // connection is made.
    PeerRule peers{};
};

// The libcurl client: certificates and host names are always verified,
// redirects are followed within http/https (never from https to http), no
// cookies, no retries. Each request uses its own handle, so the object holds
// no state between calls.
class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient();
    explicit CurlHttpClient(CurlHttpClientOptions options);

    using HttpClient::get;
    HttpResult get(const std::string& url, const HttpRequestLimits& limits) const override;

    const CurlHttpClientOptions& options() const { return options_; }

private:
    CurlHttpClientOptions options_;
};

} // namespace vesmara::platform
