/*
 * Runs an httplib server on a background thread and answers GET requests with the Reply set for
 * their exact target. Impl::handle counts a request and looks up its handler under the mutex, then
 * builds the response without it. Tests change routes and read counts through the same mutex, so
 * replies can be swapped while the server runs. Stalls wait on a future, either the reply's own or
 * the one the destructor fulfils.
 */
#include "LoopbackServer.h"

#include <httplib.h>

#include <stdexcept>
#include <thread>

namespace vesmara::test {

struct LoopbackServer::Impl {
    explicit Impl(std::unique_ptr<httplib::Server> s) : owned(std::move(s)), server(*owned) {}
    std::unique_ptr<httplib::Server> owned;
    httplib::Server& server;
    std::thread thread;
    // Ready once the server is going away: ends every stall without a
    // release of its own.
    std::promise<void> stopping;
    // Shared, because several stalled requests may wait on it at once, each through its own copy.
    std::shared_future<void> stopped = stopping.get_future().share();

    mutable std::mutex mutex;
    std::condition_variable arrived;
    std::map<std::string, Handler> routes;
    std::map<std::string, int> counts;
    int total = 0;

    void handle(const httplib::Request& request, httplib::Response& response) {
        Handler handler;
        {
            std::lock_guard lock(mutex);
            ++counts[request.target];
            ++total;
            // The handler is copied so that it can run after the lock is released; a slow one then
            // holds up neither other requests nor a test changing routes.
            if (auto found = routes.find(request.target); found != routes.end()) handler = found->second;
        }
        // Sent before the reply is made, so waitForRequests() also sees requests that are about to
        // stall.
        arrived.notify_all();
        if (!handler) {
            response.status = 404;
            response.set_content("not found", "text/plain");
            return;
        }
        Reply reply = handler(request.target);
        if (!reply.release.valid()) reply.release = stopped;
        if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
        if (reply.stall == Reply::Stall::beforeHeaders) reply.release.wait_for(std::chrono::seconds(30));

        response.status = reply.status;
        for (const auto& [name, value] : reply.headers) response.set_header(name, value);
        if (reply.dripEvery.count() > 0) {
            auto body = std::make_shared<std::string>(std::move(reply.body));
            auto release = reply.release;
            // httplib calls the provider with a growing offset until the announced size is out;
            // each call waits one interval and writes one byte. Once the release is ready the
            // provider returns false, which cuts the body short.
            response.set_content_provider(
                body->size(), reply.contentType.c_str(),
                [body, release, every = reply.dripEvery](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (release.wait_for(every) == std::future_status::ready) return false;
                    return sink.write(body->data() + offset, 1);
                });
            return;
        }
        if (!reply.chunked && reply.stall != Reply::Stall::midBody) {
            response.set_content(reply.body, reply.contentType.c_str());
            return;
        }
        auto body = std::make_shared<std::string>(std::move(reply.body));
        // Half the size, or an offset that is never reached. A 200,000-byte body that stalls goes
        // out as 65,536 and 34,464 bytes, waits at 100,000, then sends the other half in the same
        // two steps.
        auto stallAt = reply.stall == Reply::Stall::midBody ? body->size() / 2 : body->size() + 1;
        auto release = reply.release;
        auto send = [body, stallAt, release](std::size_t offset, httplib::DataSink& sink) {
            if (offset == stallAt) release.wait_for(std::chrono::seconds(30));
            std::size_t end = std::min(body->size(), offset + (std::size_t{64} << 10));
            if (offset < stallAt && end > stallAt) end = stallAt;
            if (end > offset && !sink.write(body->data() + offset, end - offset)) return false;
            if (end == body->size()) sink.done();
            return true;
        };
        // A chunked transfer has no length to reach and runs until send() calls done().
        if (reply.chunked) {
            response.set_chunked_content_provider(reply.contentType.c_str(), send);
        } else {
            response.set_content_provider(
                body->size(), reply.contentType.c_str(),
                [send](std::size_t offset, std::size_t, httplib::DataSink& sink) { return send(offset, sink); });
        }
    }
};

Reply respond(int status, std::string body, std::string contentType) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

Reply redirectTo(const std::string& location, int status) {
    Reply reply;
    reply.status = status;
    reply.headers.emplace_back("Location", location);
    return reply;
}

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>(std::make_unique<httplib::Server>())) { start(); }

LoopbackServer::LoopbackServer(const Tls& tls)
    : impl_(std::make_unique<Impl>(
          std::make_unique<httplib::SSLServer>(tls.certificateFile.c_str(), tls.keyFile.c_str()))),
      tls_(true) {
    // Thrown before the thread exists, since the destructor that would join it does not run when a
    // constructor throws.
    if (!impl_->server.is_valid()) throw std::runtime_error("cannot load the loopback certificate");
    start();
}

void LoopbackServer::start() {
    impl_->server.Get(".*", [impl = impl_.get()](const httplib::Request& request, httplib::Response& response) {
        impl->handle(request, response);
    });
    port_ = impl_->server.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    impl_->thread = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
    // stop() only takes effect once the accept loop runs.
    while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
    // Must come first: join() waits for requests still being answered, and one stalled on
    // `stopped` would hold it for up to 30 seconds. A reply with a release of its own is not woken
    // by this.
    impl_->stopping.set_value();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

void LoopbackServer::serve(const std::string& target, Reply reply) {
    route(target, [reply = std::move(reply)](const std::string&) { return reply; });
}

void LoopbackServer::route(const std::string& target, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes[target] = std::move(handler);
}

std::string LoopbackServer::url(const std::string& target) const {
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + target;
}

int LoopbackServer::requestCount(const std::string& target) const {
    std::lock_guard lock(impl_->mutex);
    auto found = impl_->counts.find(target);
    return found == impl_->counts.end() ? 0 : found->second;
}

int LoopbackServer::totalRequests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->total;
}

bool LoopbackServer::waitForRequests(int count, std::chrono::seconds timeout) {
    // The total counts from the server's start, not from this call: once 6 requests have come,
    // waiting for 6 returns at once.
    std::unique_lock lock(impl_->mutex);
    return impl_->arrived.wait_for(lock, timeout, [&] { return impl_->total >= count; });
}

} // namespace vesmara::test
