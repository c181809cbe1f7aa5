/*
 * Drives CurlHttpClient over real sockets against LoopbackServer instances living in the test
 * process. A typical test registers replies by path, builds a client from a CurlHttpClientOptions
 * and reads a result that holds either a response or an error with a kind. The servers' request
 * counts show what was never sent, which a result alone can't prove. Stalled replies wait on a
 * promise that the test owns and has to fulfil before the server can stop.
 */
#include "LoopbackServer.h"
#include "support/TestSupport.h"

#include "Platform/HttpClient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <optional>

namespace vesmara::test {
namespace {

using platform::CurlHttpClient;
using platform::CurlHttpClientOptions;
using platform::HttpError;
using platform::HttpRequestLimits;
using Clock = std::chrono::steady_clock;

// Equals 1,048,576. Starting from a size_t keeps the products below in size_t as well, so 16 *
// mebibyte is 16,777,216 bytes.
constexpr std::size_t mebibyte = std::size_t{1} << 20;

// Sets an environment variable for the life of the object.
class EnvironmentOverride {
public:
    // The name is kept as a bare pointer and used again by the destructor, so it has to outlive
    // the object. String literals do.
    EnvironmentOverride(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid once the variable changes.
        if (const char* old = std::getenv(name)) previous_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // Tells a variable that was unset from one that was set but empty: the first is removed again,
    // the second is put back as empty. Two overrides of one variable must end in reverse order,
    // which block scope gives.
    ~EnvironmentOverride() {
        if (previous_) ::setenv(name_, previous_->c_str(), 1);
        else ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly over a value set in between.
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    const char* name_;
    // Holds nothing when the variable was not set before.
    std::optional<std::string> previous_;
};

// ok() tells only that a reply arrived, whatever its status. A 500 or a 404 is a response with its
// body, so callers have to look at statusCode themselves.
TEST(HttpClient, ReturnsStatusAndBodyOfAnyReply) {
    LoopbackServer server;
    server.serve("/ok", respond(200, "hello"));
    server.serve("/error", respond(500, "server says no"));
    CurlHttpClient client;

    auto ok = client.get(server.url("/ok"));
    ASSERT_TRUE(ok.ok()) << ok.error().message;
    EXPECT_EQ(ok.response().statusCode, 200);
    EXPECT_EQ(ok.response().body, "hello");

    auto error = client.get(server.url("/error"));
    ASSERT_TRUE(error.ok());
    EXPECT_EQ(error.response().statusCode, 500);
    EXPECT_EQ(error.response().body, "server says no");

    auto missing = client.get(server.url("/missing"));
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing.response().statusCode, 404);
}

// Redirects are followed up to a limit of five, and only to http or https. The scheme rule holds
// for the first address as well as for each redirect target, which is why one case starts at a
// file address directly.
TEST(HttpClient, FollowsRedirectsWithinHttpOnly) {
    LoopbackServer server;
    server.serve("/final", respond(200, "arrived"));
    // /hopN redirects to /hop(N-1); /hop1 redirects to /final.
    for (int hop = 1; hop <= 6; ++hop) {
        // For example /hop3 leads to /hop2 and /hop1 to /final, so starting at /hopN takes N
        // redirects.
        const std::string next = hop == 1 ? "/final" : "/hop" + std::to_string(hop - 1);
        // Odd hops answer 302 and even ones 301, so the chain from /hop2 upwards passes through
        // both codes.
        server.serve("/hop" + std::to_string(hop), redirectTo(next, hop % 2 ? 302 : 301));
    }
    // The ftp address names the port this server listens on, so a client that did follow it would
    // find a listener there instead of failing for want of one.
    server.serve("/to-ftp", redirectTo("ftp://127.0.0.1:" + std::to_string(server.port()) + "/final"));
    server.serve("/to-file", redirectTo("file:///etc/hostname"));

    struct Case {
        std::string start;
        std::optional<HttpError::Kind> error;  // nothing: expect the final body
    };
    const Case cases[] = {
        {server.url("/hop1"), std::nullopt},
        {server.url("/hop5"), std::nullopt},  // five hops: the most followed
        {server.url("/hop6"), HttpError::Kind::tooManyRedirects},
        {server.url("/to-ftp"), HttpError::Kind::unsupportedScheme},
        {server.url("/to-file"), HttpError::Kind::unsupportedScheme},
        {"file:///etc/hostname", HttpError::Kind::unsupportedScheme},
    };
    CurlHttpClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        auto result = client.get(c.start);
        if (!c.error) {
            ASSERT_TRUE(result.ok()) << result.error().message;
            EXPECT_EQ(result.response().statusCode, 200);
            EXPECT_EQ(result.response().body, "arrived");
            // The effective address is the one the body came from, not the one asked for.
            EXPECT_EQ(result.response().effectiveUrl, server.url("/final"));
            // Only /hop1 and /hop5 reach this branch. Another start that succeeds would need its
            // own count here.
            EXPECT_EQ(result.response().redirectCount, c.start == server.url("/hop1") ? 1 : 5);
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().kind, *c.error) << result.error().message;
        }
    }
}

// Pins the default cap to the byte: 16,777,216 bytes pass and 16,777,217 fail. Going over it is an
// error, not a body cut short.
TEST(HttpClient, CapsTheBody) {
    LoopbackServer server;
    auto body = [](std::size_t size, bool chunked) {
        Reply reply = respond(200, std::string(size, 'x'), "application/octet-stream");
        reply.chunked = chunked;
        return reply;
    };
    struct Case {
        std::string target;
        std::size_t size;
        bool chunked;
        bool fits;
    };
    // The two refused bodies differ in what the client can know beforehand. One comes with its
    // length, while a chunked reply announces no total, so the client has to count the bytes as
    // they arrive.
    const Case cases[] = {
        {"/exactly-cap", 16 * mebibyte, false, true},
        {"/over-cap-with-length", 16 * mebibyte + 1, false, false},
        {"/over-cap-chunked", 17 * mebibyte, true, false},
    };
    for (const auto& c : cases) server.serve(c.target, body(c.size, c.chunked));

    CurlHttpClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto result = client.get(server.url(c.target));
        if (c.fits) {
            ASSERT_TRUE(result.ok()) << result.error().message;
            EXPECT_EQ(result.response().body.size(), c.size);
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().kind, HttpError::Kind::bodyTooLarge);
        }
    }
}

// The stall timeout has to work both before the headers and after part of the body has come. In
// the second case the status 200 was already sent, yet the result is an error and not a partial
// response.
TEST(HttpClient, GivesUpOnAStalledServer) {
    for (auto stall : {Reply::Stall::beforeHeaders, Reply::Stall::midBody}) {
        SCOPED_TRACE(static_cast<int>(stall));
        // Declared outside the inner block so that it outlives the server whose handler waits on
        // it. Each round needs a new one, since a promise can be fulfilled only once.
        std::promise<void> release;
        {
            LoopbackServer server;
            Reply reply = respond(200, std::string(4096, 'x'));
            reply.stall = stall;
            reply.release = release.get_future().share();
            server.serve("/stall", reply);

            CurlHttpClient client(CurlHttpClientOptions{.stallTimeout = std::chrono::milliseconds(500)});
            auto result = client.get(server.url("/stall"));
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().kind, HttpError::Kind::timedOut) << result.error().message;
            release.set_value();  // lets the server's handler end before the server stops
        }
    }
}

// Covers the two ways to end a request whose server never answers: the client's own time limit and
// a stop requested from another thread. The order matters, because the first request makes the
// count of two below mean that the second one has arrived.
TEST(HttpClient, EndsARequestAtItsTotalTimeOrWhenStopped) {
    std::promise<void> release;
    LoopbackServer server;
    Reply reply = respond(200, "late");
    reply.stall = Reply::Stall::beforeHeaders;
    // Both stalled requests wait on this one future. It has to be shared, because a plain future
    // can be waited out by one owner only.
    reply.release = release.get_future().share();
    server.serve("/slow", reply);

    // The stall timeout alone would wait for a minute.
    CurlHttpClient limited(CurlHttpClientOptions{.totalTimeout = std::chrono::milliseconds(300)});
    auto timedOut = limited.get(server.url("/slow"));
    ASSERT_FALSE(timedOut.ok());
    EXPECT_EQ(timedOut.error().kind, HttpError::Kind::timedOut) << timedOut.error().message;

    std::stop_source stop;
    CurlHttpClient stoppable(CurlHttpClientOptions{.stopToken = stop.get_token()});
    // get blocks until the request ends, so it needs a thread of its own. With a deferred launch
    // it would start only at waiting.get(), and the wait for a second request would be in vain.
    auto waiting = std::async(std::launch::async, [&] { return stoppable.get(server.url("/slow")); });
    // Makes sure the stop meets a request under way. Without the wait it could come before the
    // request was sent, which is the other case tested further down.
    ASSERT_TRUE(server.waitForRequests(2));
    stop.request_stop();
    auto cancelled = waiting.get();
    ASSERT_FALSE(cancelled.ok());
    EXPECT_EQ(cancelled.error().kind, HttpError::Kind::cancelled) << cancelled.error().message;

    // A stopped client sends nothing more.
    auto afterwards = stoppable.get(server.url("/slow"));
    ASSERT_FALSE(afterwards.ok());
    EXPECT_EQ(afterwards.error().kind, HttpError::Kind::cancelled);
    // The two are the one that timed out and the one that was cancelled. A third would mean that
    // the stopped client had still contacted the server.
    EXPECT_EQ(server.requestCount("/slow"), 2);
    // Lets the handlers of both requests finish before the server is destroyed.
    release.set_value();
}

TEST(HttpClient, EndsADrippingReplyWithinItsTotalTime) {
    // One byte a second keeps the stall timeout (a minute) from ever firing.
    LoopbackServer server;
    // At one byte a second the 600 bytes would take ten minutes, so only a limit on the whole
    // request can end it within the time allowed below.
    Reply drip = respond(200, std::string(600, 'x'));
    drip.dripEvery = std::chrono::seconds(1);
    server.serve("/drip", drip);
    const auto limit = std::chrono::milliseconds(1500);

    struct Case {
        const char* name;
        CurlHttpClientOptions options;
        bool perRequest;  // the limit comes with the request instead of the client
    };
    // The third case gives both limits, five minutes on the client and 1.5 seconds on the request.
    // The shorter one has to win, even though it isn't the client's.
    const Case cases[] = {
        {"client's total time", CurlHttpClientOptions{.totalTimeout = limit}, false},
        {"request's deadline", CurlHttpClientOptions{}, true},
        {"the earlier of both", CurlHttpClientOptions{.totalTimeout = std::chrono::minutes(5)}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurlHttpClient client(c.options);
        // Taken right before the request, because the request's limit is a point in time (started
        // + limit), while the client's is a duration. A steady clock is not moved by changes to
        // the system time.
        const auto started = Clock::now();
        auto result = c.perRequest ? client.get(server.url("/drip"), HttpRequestLimits{started + limit})
                                   : client.get(server.url("/drip"));
        const auto took = Clock::now() - started;
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, HttpError::Kind::timedOut);
        // A stall also gives timedOut, so the message is what tells that the total time ran out.
        EXPECT_NE(result.error().message.find("time limit"), std::string::npos) << result.error().message;
        // The accepted span runs from 1450 ms to just under 4500 ms. That leaves room for timer
        // rounding and a busy machine, yet stays far from the ten minutes of the full reply.
        EXPECT_GE(took, limit - std::chrono::milliseconds(50));
        EXPECT_LT(took, limit + std::chrono::seconds(3));
    }
}

// A step from https down to http is refused wherever it comes in the chain. Steps up to https and
// between https addresses are followed.
TEST(HttpClient, NeverFollowsARedirectFromHttpsToHttp) {
    LoopbackServer plain;
    LoopbackServer secure(LoopbackServer::Tls{testData("tls/loopback.crt"), testData("tls/loopback.key")});
    plain.serve("/final", respond(200, "plain"));
    secure.serve("/final", respond(200, "secure"));
    secure.serve("/down", redirectTo(plain.url("/final")));
    // URL schemes are compared without case, so a check that looked for lower-case http alone
    // would miss this target.
    secure.serve("/down-upper-case", redirectTo("HTTP://127.0.0.1:" + std::to_string(plain.port()) + "/final", 301));
    secure.serve("/across", redirectTo(secure.url("/final"), 307));
    plain.serve("/up", redirectTo(secure.url("/final")));
    // Starts on http, goes up and then down again. A check against the scheme of the first address
    // would let this through, so the rule has to compare each hop with the one before it.
    plain.serve("/up-then-down", redirectTo(secure.url("/down"), 308));

    struct Case {
        std::string start;
        std::optional<std::string> body;  // nothing: the redirect is refused
        // Counts the redirects followed. The refused one is not included: /down gives 0, and
        // /up-then-down gives 1 for its step up.
        long redirects;
    };
    const Case cases[] = {
        {secure.url("/final"), "secure", 0},
        {secure.url("/down"), std::nullopt, 0},
        {secure.url("/down-upper-case"), std::nullopt, 0},
        {plain.url("/up-then-down"), std::nullopt, 1},
        {secure.url("/across"), "secure", 1},
        {plain.url("/up"), "secure", 1},
    };
    // The server's own certificate is named as the authority, which is what lets the handshake
    // succeed here.
    CurlHttpClient client(CurlHttpClientOptions{.caFile = testData("tls/loopback.crt")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        auto result = client.get(c.start);
        if (c.body) {
            ASSERT_TRUE(result.ok()) << result.error().message;
            EXPECT_EQ(result.response().body, *c.body);
            EXPECT_EQ(result.response().redirectCount, c.redirects);
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().kind, HttpError::Kind::insecureRedirect) << result.error().message;
            EXPECT_EQ(result.error().redirectCount, c.redirects);
        }
    }
    // A refused address is never asked for.
    EXPECT_EQ(plain.requestCount("/final"), 0);

    // Certificates are still checked: without the test's certificate the
    // loopback server is not trusted.
    auto untrusted = CurlHttpClient().get(secure.url("/final"));
    ASSERT_FALSE(untrusted.ok());
    // The failed handshake counts as a transport error, so it can't be mistaken for a refused
    // redirect.
    EXPECT_EQ(untrusted.error().kind, HttpError::Kind::transport);
}

TEST(HttpClient, ReportsAConnectionFailure) {
    // The port of a server that has just been destroyed: a real number on which nothing listens
    // any more.
    int closedPort;
    {
        LoopbackServer server;
        closedPort = server.port();
    }
    CurlHttpClient client;
    auto result = client.get("http://127.0.0.1:" + std::to_string(closedPort) + "/");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HttpError::Kind::transport);
    EXPECT_FALSE(result.error().message.empty());
}

TEST(HttpClient, ConnectsOnlyToTheAddressesItMayReach) {
    LoopbackServer site;
    LoopbackServer other;
    site.serve("/", respond(200, "site"));
    other.serve("/", respond(200, "other"));
    const std::string otherPort = std::to_string(other.port());
    site.serve("/to-other", redirectTo(other.url("/")));
    site.serve("/to-other-by-name", redirectTo("http://localhost:" + otherPort + "/", 301));
    site.serve("/to-self", redirectTo(site.url("/"), 307));

    const platform::Endpoint siteEndpoint{platform::IpAddress::v4(127, 0, 0, 1), static_cast<std::uint16_t>(site.port())};
    CurlHttpClientOptions options;
    // The flag turns the rule on. The list then names the endpoints that may be reached although
    // their address is not public.
    options.peers = platform::PeerRule{true, {siteEndpoint}};
    const CurlHttpClient client(options);

    struct Case {
        std::string address;
        std::optional<std::string> body;  // nothing: refused
        // Here the refused hop does count, unlike a refused step down to http: /to-other gives 1,
        // since the redirect was taken and the connection then refused.
        long redirects;
    };
    const Case cases[] = {
        {site.url("/"), "site", 0},
        {site.url("/to-self"), "site", 1},
        // Every way of writing the other loopback port: literal, a name
        // that resolves to it, IPv4 as IPv6, the whole number, "this host".
        {other.url("/"), std::nullopt, 0},
        {"http://localhost:" + otherPort + "/", std::nullopt, 0},
        {"http://[::ffff:127.0.0.1]:" + otherPort + "/", std::nullopt, 0},
        {"http://2130706433:" + otherPort + "/", std::nullopt, 0},
        {"http://0.0.0.0:" + otherPort + "/", std::nullopt, 0},
        // Redirects are checked hop by hop.
        {site.url("/to-other"), std::nullopt, 1},
        {site.url("/to-other-by-name"), std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto result = client.get(c.address);
        if (c.body) {
            ASSERT_TRUE(result.ok()) << result.error().message;
            EXPECT_EQ(result.response().body, *c.body);
            EXPECT_EQ(result.response().redirectCount, c.redirects);
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().kind, HttpError::Kind::refusedAddress) << result.error().message;
            EXPECT_EQ(result.error().redirectCount, c.redirects);
        }
    }
    // Shows that the refusal came before any request was sent. It has to stand before the
    // unrestricted request below, which does reach this server.
    EXPECT_EQ(other.totalRequests(), 0);

    // Without the rule the same client reaches both.
    const auto unrestricted = CurlHttpClient().get(site.url("/to-other"));
    // The control for the cases above: the other server does answer, so the refusals came from the
    // rule.
    ASSERT_TRUE(unrestricted.ok()) << unrestricted.error().message;
    EXPECT_EQ(unrestricted.response().body, "other");
}

TEST(HttpClient, KeepingToPublicAddressesUsesNoProxy) {
    // A proxy would see the request's address, and the client only the
    // proxy's: a request under the rule goes straight to the server.
    LoopbackServer site;
    // Serves nothing, so a request that did go through it would show both in its count and in a
    // body other than the expected one.
    LoopbackServer proxy;
    site.serve("/", respond(200, "direct"));
    // libcurl reads http_proxy from the environment, so this has to be in place before the request
    // is made. The old value returns at the end of the test.
    const EnvironmentOverride viaProxy("http_proxy", proxy.url(""));
    // Replaces a no_proxy from the surrounding environment, which might exempt loopback and so
    // explain a direct request by itself.
    const EnvironmentOverride noExceptions("no_proxy", "");

    CurlHttpClientOptions options;
    // The proxy's endpoint is allowed too. Its count of zero then means that it was not used, and
    // not merely that the rule blocked it.
    options.peers = platform::PeerRule{
        true, {{platform::IpAddress::v4(127, 0, 0, 1), static_cast<std::uint16_t>(site.port())},
               {platform::IpAddress::v4(127, 0, 0, 1), static_cast<std::uint16_t>(proxy.port())}}};
    const auto result = CurlHttpClient(options).get(site.url("/"));
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result.response().body, "direct");
    EXPECT_EQ(proxy.totalRequests(), 0);
}

TEST(HttpClient, ServesConcurrentRequests) {
    LoopbackServer server;
    server.serve("/a", respond(200, "a"));
    server.serve("/b", respond(200, "b"));
    // One const client is used from two threads without a lock, so get must not depend on
    // unguarded state shared between calls.
    const CurlHttpClient client;
    auto a = std::async(std::launch::async, [&] { return client.get(server.url("/a")); });
    auto b = std::async(std::launch::async, [&] { return client.get(server.url("/b")); });
    auto ra = a.get();
    auto rb = b.get();
    // Both results are checked before either body is read, since response() is meant for a
    // successful result only.
    ASSERT_TRUE(ra.ok() && rb.ok());
    EXPECT_EQ(ra.response().body, "a");
    EXPECT_EQ(rb.response().body, "b");
}

} // namespace
} // namespace vesmara::test
