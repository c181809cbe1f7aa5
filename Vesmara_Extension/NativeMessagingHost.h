#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vesmara {

// Framing of the browser's native messaging: each message is a 32-bit length
// in native byte order followed by that many bytes of UTF-8 JSON, in both
// directions.
struct NativeMessagingLimits {
    // Larger incoming lengths end the host without reading the message.
    std::uint32_t maxIncomingMessage = 64u << 20;
    // The browser refuses larger replies; an empty reply goes out instead.
    std::uint32_t maxOutgoingMessage = 1u << 20;
};

// A reply as the browser receives it: compact JSON, text that is not UTF-8
// replaced rather than refused.
std::string replyText(const nlohmann::json& reply);

// Writes every byte (retrying short writes and interruptions); false when
// the descriptor refuses them.
bool writeAll(int fd, std::string_view bytes);

// What a long-lived connection may ask for besides the settings:
// {"function":"watchSettings"} asks the host to tell it, between replies,
// whenever the update flag is raised or the settings change. The reply
// says whether it will:
// {"message":{"watching":true}} or {"message":{"watching":false}} (a host
// that cannot watch; the extension then asks now and then instead). The
// news itself is a frame of its own, never a reply:
// {"notice":"shouldExtensionUpdate"}. One notice goes out per change the
// extension has not yet asked about: after a notice the next goes out only
// once another message has come in.
inline constexpr std::string_view watchSettingsFunction = "watchSettings";

// The version of this build, the project's. The extension, the host and the
// app come from one build: the extension's manifest carries the same
// version, and the extension sends it as the "version" member of each
// message. A message whose version is another is answered by the handler
// (with its error, see SafariWebExtensionHandler.h), never watched for.
// (programVersion of the settings file: the project's, one for every program.)
std::string_view buildVersion();
inline constexpr std::string_view versionMember = "version";
inline constexpr std::string_view updateNotice = R"({"notice":"shouldExtensionUpdate"})";

// Something the host waits on beside its input.
class ChangeWatch {
public:
    virtual ~ChangeWatch() = default;
    // Becomes readable when there may be news.
    virtual int descriptor() const = 0;
    // Takes in what is waiting on the descriptor; true when the store was
    // written. A writer's change may become visible a moment after the
    // write is seen, so the host looks again a few times after.
    virtual bool written() = 0;
    // What a look at the store finds: whether the update flag is raised
    // now, and whether what the extension reads changed since the last look
    // (the flag may have been raised and lowered again meanwhile: another
    // browser's extension acknowledges a change of its own popup at once).
    // Either is news for the extension.
    struct Look {
        bool raised = false;
        bool changed = false;
    };
    virtual Look look() = 0;
};

// Made when the extension first asks to watch; nothing when watching is not
// possible.
using ChangeWatchFactory = std::function<std::unique_ptr<ChangeWatch>()>;

// When a watching connection is told of a change. A write seen is followed
// by a few looks at the store, since the writer's commit may become visible
// a moment later; once a look finds the change, later ones would find no
// more. One notice goes out per change until the extension's next message:
// it is about to read the settings anyway.
// (The host's loop asks it, between its waits; it makes no calls itself.)
class NoticeSchedule {
public:
    using Clock = std::chrono::steady_clock;

    void written(Clock::time_point now) {
        writtenAt_ = now;
        next_ = 0;
    }
    // How long to wait for input before the next look (-1: no look due).
    int timeout(Clock::time_point now) const {
        if (next_ >= std::size(lookAfter)) return -1;
        return static_cast<int>(std::max<std::int64_t>(
            0, std::chrono::ceil<std::chrono::milliseconds>(writtenAt_ + lookAfter[next_] - now).count()));
    }
    bool lookDue(Clock::time_point now) const {
        return next_ < std::size(lookAfter) && now >= writtenAt_ + lookAfter[next_];
    }
    // After a look: whether a notice goes out now. Looked at also while a
    // notice is unanswered, so a change the extension is about to read
    // anyway is no news later.
    bool noticeAfter(ChangeWatch::Look seen) {
        next_ = seen.changed ? std::size(lookAfter) : next_ + 1;
        if (!(seen.raised || seen.changed) || unanswered_) return false;
        unanswered_ = true;
        return true;
    }
    void messageCame() { unanswered_ = false; }

private:
    // When the store is looked at after a write: this long after it.
    static constexpr std::chrono::milliseconds lookAfter[] = {
        std::chrono::milliseconds(2), std::chrono::milliseconds(20), std::chrono::milliseconds(100),
        std::chrono::milliseconds(500), std::chrono::milliseconds(2000)};
    std::size_t next_ = std::size(lookAfter);  // none due
    Clock::time_point writtenAt_;
    bool unanswered_ = false;
};

// What one message comes to.
struct Outcome {
    // The reply as the browser receives it (replyText): "{}" for a message
    // without a reply of its own.
    std::string reply = "{}";
    // Whether the message named a function this host serves; the host notes
    // its check-in once the reply is out.
    bool served = false;
    // The watch a "watchSettings" set up: from then on the host waits on it
    // beside its input and sends the notices.
    std::unique_ptr<ChangeWatch> watch = nullptr;
};

// What answers the messages (SafariWebExtensionHandler).
class MessageHandling {
public:
    virtual ~MessageHandling() = default;
    // Answers one message: its members as read, or nothing when the frame
    // held no object whose members are all strings.
    virtual Outcome answer(const std::optional<nlohmann::json>& message) = 0;

    // The members of a message this handler reads. The host still checks
    // every member of a message (each must be a string), but keeps only
    // these, so a message of millions of members costs no more than its
    // bytes. Empty: every member is kept.
    virtual std::span<const std::string_view> messageMembers() const { return {}; }
};

// The message a frame holds, read as the only shape the handler answers:
// an object whose members are all strings, read while its bytes stream past
// (strict JSON: UTF-8, no trailing data). Of its members only those named
// in `kept` (all when it is empty), "function" and "version" are kept.
// Nothing when the frame holds anything else.
std::optional<nlohmann::json> readMessage(std::string_view frame, std::span<const std::string_view> kept);

// Serves messages from inputFd until end of input, one reply per message:
// it reads a frame, has the handler answer it and writes the reply, and
// between messages, while a watch is set up, sends its notices. The handler
// is created on the first complete message, so input that is malformed from
// the start never opens the store. Of a message's members only those the
// handler reads (messageMembers), "function" and "version" are kept, and a
// frame's buffer of more than 1 MiB is given back before the handler runs.
// So a frame costs at most a few times its length, whatever it holds
// (bench_extension_memory).
// A factory that gives no handler has reported why itself; the host then
// ends with status 1. `served` runs after each reply to a message that
// named a function the handler serves (the host's main notes the check-in
// there).
// Returns the process exit status: 0 at a clean end of input, 1 when the
// input is broken (it ended inside a frame, or a length is over the limit)
// or the reply cannot be written. Reasons go to errorFd as one line.
int runNativeMessagingHost(int inputFd, int outputFd, int errorFd,
                           const std::function<std::unique_ptr<MessageHandling>()>& makeHandler,
                           NativeMessagingLimits limits = {}, const std::function<void()>& served = {});

} // namespace vesmara
