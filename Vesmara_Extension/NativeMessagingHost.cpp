#include "NativeMessagingHost.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace vesmara {
namespace {

// Reads up to size bytes; returns how many arrived before end of input, or
// -1 on a read error.
long readFully(int fd, char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

void reportLine(int fd, const std::string& text) { writeAll(fd, "vesmara-extension: " + text + "\n"); }

bool writeFrame(int fd, const std::string& body) {
    const auto length = static_cast<std::uint32_t>(body.size());
    char header[sizeof length];
    std::memcpy(header, &length, sizeof length);
    return writeAll(fd, std::string_view(header, sizeof header)) && writeAll(fd, body);
}

// Reads the only shape of message the handler answers, a JSON object whose
// members are all strings, straight into its value as the bytes stream past.
// A message of any other shape (deeply nested, or millions of tiny values)
// stops the reading at its first value that does not fit, so it costs no
// more than reading it, and nothing is copied.
class FlatStringMap final : public nlohmann::json::json_sax_t {
public:
    nlohmann::json map = nlohmann::json::object();

    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t) override { return false; }
    bool number_unsigned(number_unsigned_t) override { return false; }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool string(string_t& value) override {
        if (depth_ != 1) return false;
        map[key_] = std::move(value);  // a repeated member counts by its last occurrence
        return true;
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return ++depth_ == 1; }
    bool key(string_t& value) override {
        key_ = std::move(value);
        return true;
    }
    bool end_object() override { return --depth_ == 0; }
    bool start_array(std::size_t) override { return false; }
    bool end_array() override { return false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override { return false; }

private:
    int depth_ = 0;
    std::string key_;
};

// The request's single input item: the decoded message under the message
// key, or an item without user info when the bytes are not a flat map of
// strings (the handler answers both alike, with an empty reply).
platform::ExtensionItem requestItem(const std::string& body) {
    platform::ExtensionItem item;
    FlatStringMap message;
    if (!nlohmann::json::sax_parse(body, &message)) return item;
    nlohmann::json userInfo = nlohmann::json::object();
    userInfo[platform::extensionMessageKey] = std::move(message.map);  // moved, never copied
    item.setUserInfo(std::move(userInfo));
    return item;
}

// Whether the message is {"function":"watchSettings"}.
bool asksToWatch(const platform::ExtensionItem& item) {
    const auto& info = item.userInfo();
    if (!info) return false;
    const auto message = info->find(platform::extensionMessageKey);
    if (message == info->end() || !message->is_object()) return false;
    const auto function = message->find("function");
    return function != message->end() && function->is_string() &&
           function->get_ref<const std::string&>() == watchSettingsFunction;
}

} // namespace

std::string replyText(const nlohmann::json& userInfo) {
    return userInfo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int runNativeMessagingHost(int inputFd, int outputFd, int errorFd,
                           const std::function<std::unique_ptr<platform::ExtensionRequestHandling>()>& makeHandler,
                           NativeMessagingLimits limits, const ChangeWatchFactory& makeWatch) {
    std::unique_ptr<platform::ExtensionRequestHandling> handler;
    // Declared after the handler: it may read the handler's store.
    std::unique_ptr<ChangeWatch> watch;
    bool watchAsked = false;
    bool noticeUnanswered = false;
    // When the flag is looked at after a write: this long after it.
    static constexpr std::chrono::milliseconds recheckAfter[] = {
        std::chrono::milliseconds(2), std::chrono::milliseconds(20), std::chrono::milliseconds(100),
        std::chrono::milliseconds(500), std::chrono::milliseconds(2000)};
    std::size_t recheck = std::size(recheckAfter);  // none due
    std::chrono::steady_clock::time_point writtenAt;
    std::string body;
    for (;;) {
        // While watching, wait for whichever comes first: a message, or a
        // change of the store. A write seen is followed by a few looks at
        // the flag, as the writer's commit may land a moment later.
        if (watch) {
            using Clock = std::chrono::steady_clock;
            int timeout = -1;
            if (recheck < std::size(recheckAfter))
                timeout = static_cast<int>(std::max<std::int64_t>(
                    0, std::chrono::ceil<std::chrono::milliseconds>(writtenAt + recheckAfter[recheck] - Clock::now())
                           .count()));
            pollfd waits[2] = {{inputFd, POLLIN, 0}, {watch->descriptor(), POLLIN, 0}};
            const int ready = ::poll(waits, 2, timeout);
            if (ready < 0) {
                if (errno == EINTR) continue;
                reportLine(errorFd, std::string("cannot wait for changes, no longer watching: ") + std::strerror(errno));
                watch.reset();
                continue;
            }
            if ((waits[1].revents & POLLIN) && watch->written()) {
                writtenAt = Clock::now();
                recheck = 0;
            }
            if (recheck < std::size(recheckAfter) && Clock::now() >= writtenAt + recheckAfter[recheck]) {
                ++recheck;
                // Looked at also while a notice is unanswered, so a change
                // the extension is about to read anyway is no news later.
                // Once the change shows, later looks would find no more.
                const auto seen = watch->look();
                if (seen.changed) recheck = std::size(recheckAfter);
                if ((seen.raised || seen.changed) && !noticeUnanswered) {
                    noticeUnanswered = true;
                    if (!writeFrame(outputFd, std::string(updateNotice))) {
                        reportLine(errorFd, std::string("cannot write a notice: ") + std::strerror(errno));
                        return 1;
                    }
                }
            }
            if (!(waits[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        }

        std::uint32_t length = 0;
        char header[sizeof length];
        const long got = readFully(inputFd, header, sizeof header);
        if (got == 0) return 0;
        if (got < 0) {
            reportLine(errorFd, std::string("cannot read input: ") + std::strerror(errno));
            return 1;
        }
        if (got != static_cast<long>(sizeof header)) {
            reportLine(errorFd, "input ended inside a message length");
            return 1;
        }
        std::memcpy(&length, header, sizeof length);
        if (length > limits.maxIncomingMessage) {
            reportLine(errorFd, "message of " + std::to_string(length) + " bytes is over the limit of " +
                                    std::to_string(limits.maxIncomingMessage) + " bytes");
            return 1;
        }
        body.resize(length);
        const long bodyGot = readFully(inputFd, body.data(), length);
        if (bodyGot != static_cast<long>(length)) {
            reportLine(errorFd, "input ended inside a message (" + std::to_string(bodyGot < 0 ? 0 : bodyGot) +
                                    " of " + std::to_string(length) + " bytes)");
            return 1;
        }

        if (!handler) handler = makeHandler();
        // The factory has said why (the store could not be opened): no
        // reply can be given, so the browser sees the host end.
        if (!handler) return 1;

        noticeUnanswered = false;

        std::string reply = "{}";
        platform::ExtensionItem item = requestItem(body);
        if (makeWatch && asksToWatch(item)) {
            if (!watchAsked) {
                watchAsked = true;
                watch = makeWatch();
                reportLine(errorFd, watch ? "watching the settings for changes"
                                          : "cannot watch the settings for changes; the extension will ask instead");
            }
            reply = watch ? R"({"message":{"watching":true}})" : R"({"message":{"watching":false}})";
        } else {
            bool answered = false;
            std::vector<platform::ExtensionItem> request;
            request.push_back(std::move(item));  // an initializer list would copy the message
            platform::ExtensionContext context(std::move(request), [&](std::vector<platform::ExtensionItem> items) {
                answered = true;
                if (!items.empty() && items.front().userInfoText()) reply = *items.front().userInfoText();
            });
            handler->beginRequestWithExtensionContext(context);
            if (!answered) reportLine(errorFd, "the handler gave no reply; answering with an empty one");
        }
        if (reply.size() > limits.maxOutgoingMessage) {
            reportLine(errorFd, "reply of " + std::to_string(reply.size()) + " bytes is over the browser's limit of " +
                                    std::to_string(limits.maxOutgoingMessage) + " bytes; answering with an empty one");
            reply = "{}";
        }
        if (!writeFrame(outputFd, reply)) {
            reportLine(errorFd, std::string("cannot write reply: ") + std::strerror(errno));
            return 1;
        }
    }
}

} // namespace vesmara
