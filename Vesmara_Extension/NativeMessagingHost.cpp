#include "NativeMessagingHost.h"

#include "Model/Utf8.h"
#include "Transfer/SettingsFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <poll.h>
#include <span>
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
// members are all strings (strict JSON: UTF-8, no trailing data), straight
// into its value as the bytes stream past. A message of any other shape
// (nested, or a value that is no string) stops the reading at its first
// value that does not fit, so it costs no more than reading it. Of the
// members, only those named in `kept` (all of them when it is empty),
// "function" and "version" are kept, each value decoded once into a text of
// the right size; the others are checked and passed over, so a million
// tiny members cost nothing but their bytes. (A general JSON reader keeps
// each token's bytes beside its decoded value: a value of 48 MB would take
// three times that while it is read.) A repeated member counts by its last
// occurrence, as when the text is read whole.
class FlatStringMap {
public:
    FlatStringMap(std::string_view text, std::span<const std::string_view> kept) : text_(text), kept_(kept) {}

    // The members kept, or nothing when the text is no such object.
    std::optional<nlohmann::json> read() {
        nlohmann::json map = nlohmann::json::object();
        skipSpace();
        if (!take('{')) return std::nullopt;
        skipSpace();
        if (!take('}')) {
            std::string key, value;
            do {
                skipSpace();
                if (!readString(&key)) return std::nullopt;
                skipSpace();
                if (!take(':')) return std::nullopt;
                skipSpace();
                const bool keep = keeps(key);
                if (!readString(keep ? &value : nullptr)) return std::nullopt;
                if (keep) map[key] = std::move(value);
                skipSpace();
            } while (take(','));
            if (!take('}')) return std::nullopt;
        }
        skipSpace();
        if (at_ != text_.size()) return std::nullopt;
        return map;
    }

private:
    bool keeps(std::string_view name) const {
        if (kept_.empty() || name == "function" || name == versionMember) return true;
        return std::find(kept_.begin(), kept_.end(), name) != kept_.end();
    }

    void skipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    bool take(char c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }

    // Four hex digits after "\u".
    std::optional<unsigned> hex4() {
        if (text_.size() - at_ < 4) return std::nullopt;
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            value <<= 4;
            if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
            else return std::nullopt;
        }
        return value;
    }

    static void appendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // A JSON string at the reading position, decoded into `out` when given
    // (never longer than its text), else only checked.
    bool readString(std::string* out) {
        if (!take('"')) return false;
        if (out) {
            std::size_t end = at_;
            while (end < text_.size() && text_[end] != '"') end += text_[end] == '\\' ? 2 : 1;
            out->clear();
            out->reserve(std::min(end, text_.size()) - at_);
        }
        for (;;) {
            // A run of plain characters goes at once.
            const std::size_t start = at_;
            while (at_ < text_.size()) {
                const auto c = static_cast<unsigned char>(text_[at_]);
                if (c == '"' || c == '\\' || c < 0x20) break;
                if (c < 0x80) {
                    ++at_;
                    continue;
                }
                const std::size_t length = utf8SequenceLength(text_, at_);
                if (length == 0) return false;
                at_ += length;
            }
            if (out) out->append(text_.substr(start, at_ - start));
            if (at_ >= text_.size()) return false;
            const char c = text_[at_++];
            if (c == '"') return true;
            if (c != '\\' || at_ >= text_.size()) return false;  // a control character, or a cut escape
            char plain = 0;
            switch (text_[at_++]) {
            case '"': plain = '"'; break;
            case '\\': plain = '\\'; break;
            case '/': plain = '/'; break;
            case 'b': plain = '\b'; break;
            case 'f': plain = '\f'; break;
            case 'n': plain = '\n'; break;
            case 'r': plain = '\r'; break;
            case 't': plain = '\t'; break;
            case 'u': {
                auto code = hex4();
                if (!code || (*code >= 0xDC00 && *code <= 0xDFFF)) return false;  // a low surrogate alone
                if (*code >= 0xD800 && *code <= 0xDBFF) {
                    if (!take('\\') || !take('u')) return false;
                    const auto low = hex4();
                    if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
                    code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                }
                if (out) appendUtf8(*out, *code);
                continue;
            }
            default: return false;
            }
            if (out) *out += plain;
        }
    }

    std::string_view text_;
    std::span<const std::string_view> kept_;
    std::size_t at_ = 0;
};

// A frame buffer larger than this is given back once read.
constexpr std::size_t keptBuffer = 1u << 20;

} // namespace

std::string_view buildVersion() {
    static const std::string version = programVersion();
    return version;
}

std::string replyText(const nlohmann::json& reply) {
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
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

std::optional<nlohmann::json> readMessage(std::string_view frame, std::span<const std::string_view> kept) {
    return FlatStringMap(frame, kept).read();
}

namespace {

// What reading one frame came to.
struct Frame {
    enum class Status { message, end, broken } status;
    std::string why;  // for a broken one
};

// Reads one frame's length and body into `body`.
Frame readFrame(int fd, std::uint32_t maxLength, std::string& body) {
    std::uint32_t length = 0;
    char header[sizeof length];
    const long got = readFully(fd, header, sizeof header);
    if (got == 0) return {Frame::Status::end, {}};
    if (got < 0) return {Frame::Status::broken, std::string("cannot read input: ") + std::strerror(errno)};
    if (got != static_cast<long>(sizeof header)) return {Frame::Status::broken, "input ended inside a message length"};
    std::memcpy(&length, header, sizeof length);
    if (length > maxLength)
        return {Frame::Status::broken, "message of " + std::to_string(length) + " bytes is over the limit of " +
                                           std::to_string(maxLength) + " bytes"};
    body.resize(length);
    const long bodyGot = readFully(fd, body.data(), length);
    if (bodyGot != static_cast<long>(length))
        return {Frame::Status::broken, "input ended inside a message (" + std::to_string(bodyGot < 0 ? 0 : bodyGot) +
                                           " of " + std::to_string(length) + " bytes)"};
    return {Frame::Status::message, {}};
}

// The reply as it may go out: the browser refuses one over its limit (the
// handler sends large texts in parts, so this is a last resort).
std::string withinLimit(std::string reply, std::uint32_t limit, int errorFd) {
    if (reply.size() <= limit) return reply;
    reportLine(errorFd, "reply of " + std::to_string(reply.size()) + " bytes is over the browser's limit of " +
                            std::to_string(limit) + " bytes; answering with an empty one");
    return "{}";
}

// While watching: waits for whichever comes first, a message or a change
// of the store, and sends the notices due meanwhile. Returns once input is
// waiting (or the watch failed and was dropped, after which the host only
// answers); false when a notice cannot be written.
bool waitForInput(int inputFd, int outputFd, int errorFd, std::unique_ptr<ChangeWatch>& watch,
                  NoticeSchedule& notices) {
    using Clock = NoticeSchedule::Clock;
    for (;;) {
        pollfd waits[2] = {{inputFd, POLLIN, 0}, {watch->descriptor(), POLLIN, 0}};
        const int ready = ::poll(waits, 2, notices.timeout(Clock::now()));
        if (ready < 0) {
            if (errno == EINTR) continue;
            reportLine(errorFd, std::string("cannot wait for changes, no longer watching: ") + std::strerror(errno));
            watch.reset();
            return true;
        }
        if ((waits[1].revents & POLLIN) && watch->written()) notices.written(Clock::now());
        if (notices.lookDue(Clock::now()) && notices.noticeAfter(watch->look()) &&
            !writeFrame(outputFd, std::string(updateNotice))) {
            reportLine(errorFd, std::string("cannot write a notice: ") + std::strerror(errno));
            return false;
        }
        if (waits[0].revents & (POLLIN | POLLHUP | POLLERR)) return true;
    }
}

} // namespace

int runNativeMessagingHost(int inputFd, int outputFd, int errorFd,
                           const std::function<std::unique_ptr<MessageHandling>()>& makeHandler,
                           NativeMessagingLimits limits, const std::function<void()>& served) {
    std::unique_ptr<MessageHandling> handler;
    // Declared after the handler: it may read the handler's store.
    std::unique_ptr<ChangeWatch> watch;
    NoticeSchedule notices;
    std::string body;
    for (;;) {
        if (watch && !waitForInput(inputFd, outputFd, errorFd, watch, notices)) return 1;
        const auto frame = readFrame(inputFd, limits.maxIncomingMessage, body);
        if (frame.status == Frame::Status::end) return 0;
        if (frame.status == Frame::Status::broken) {
            reportLine(errorFd, frame.why);
            return 1;
        }

        if (!handler) handler = makeHandler();
        // The factory has said why (the store could not be opened): no
        // reply can be given, so the browser sees the host end.
        if (!handler) return 1;
        notices.messageCame();

        const auto message = readMessage(body, handler->messageMembers());
        // What the handler does next (a site list checked and stored) may
        // take memory of its own: the frame's is not kept beside it.
        if (body.capacity() > keptBuffer) std::string().swap(body);
        auto outcome = handler->answer(message);
        if (outcome.watch) watch = std::move(outcome.watch);
        if (!writeFrame(outputFd, withinLimit(std::move(outcome.reply), limits.maxOutgoingMessage, errorFd))) {
            reportLine(errorFd, std::string("cannot write reply: ") + std::strerror(errno));
            return 1;
        }
        if (outcome.served && served) served();
    }
}

} // namespace vesmara
