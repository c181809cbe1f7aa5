#pragma once

// A real HTTP server on 127.0.0.1 (port chosen by the system) for tests and
// benchmarks: replies are set per request target (path plus query), anything
// else gets 404. Runs on its own threads until destroyed.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vesmara::test {

struct Reply {
    enum class Stall {
        none,
        beforeHeaders,  // accept the request, then send nothing until released
        midBody,        // send half of the body, then nothing until released
    };

    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers;
    bool chunked = false;  // no Content-Length: the body goes in chunks
    std::chrono::milliseconds delay{0};
    // Above zero: the body goes out one byte per this interval.
    std::chrono::milliseconds dripEvery{0};
    Stall stall = Stall::none;
    std::shared_future<void> release;  // ends a stall; without it the stall lasts until the server stops
};

// A plain reply with a body.
Reply respond(int status, std::string body, std::string contentType = "text/plain");
Reply redirectTo(const std::string& location, int status = 302);

class LoopbackServer {
public:
    using Handler = std::function<Reply(const std::string& target)>;

    LoopbackServer();
    // Serves https with the certificate and key of tests/data/tls (which
    // clients are told to trust), given as file paths.
    struct Tls {
        std::string certificateFile;
        std::string keyFile;
    };
    explicit LoopbackServer(const Tls& tls);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    void serve(const std::string& target, Reply reply);
    void route(const std::string& target, Handler handler);

    int port() const { return port_; }
    std::string url(const std::string& target) const;

    int requestCount(const std::string& target) const;
    int totalRequests() const;
    // Waits until at least `count` requests have arrived in all; false after
    // the timeout.
    bool waitForRequests(int count, std::chrono::seconds timeout = std::chrono::seconds(10));

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    bool tls_ = false;

    void start();
};

} // namespace vesmara::test
