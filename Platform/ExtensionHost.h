#pragma once

// A small request-handling layer for the native half of the browser
// extension: the host turns each incoming message into a request whose
// input items carry it, and the handler answers with reply items.

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesmara::platform {

// The key under which an item's user info carries the extension's message.
inline constexpr const char* extensionMessageKey = "message";

// One item of a request or a reply. The user info is a JSON object, or
// absent.
class ExtensionItem {
public:
    const std::optional<nlohmann::json>& userInfo() const { return userInfo_; }
    void setUserInfo(nlohmann::json userInfo) {
        userInfo_ = std::move(userInfo);
        text_.reset();
    }
    // The user info with its text as already written (by replyText): a
    // reply whose size had to be known is not written a second time.
    void setUserInfo(nlohmann::json userInfo, std::string text) {
        userInfo_ = std::move(userInfo);
        text_ = std::move(text);
    }

    // The user info as the browser receives it (compact JSON, text that is
    // not UTF-8 replaced), or nothing when absent. Written once: a reply of
    // a megabyte is logged and sent without being written twice.
    const std::string* userInfoText() const;

    // Human-readable description (used in log lines only).
    std::string description() const;

private:
    std::optional<nlohmann::json> userInfo_;
    mutable std::optional<std::string> text_;
};

// The context of one request: its input items and the way to answer it.
class ExtensionContext {
public:
    using Completion = std::function<void(std::vector<ExtensionItem>)>;

    ExtensionContext(std::vector<ExtensionItem> inputItems, Completion completion)
        : inputItems_(std::move(inputItems)), completion_(std::move(completion)) {}

    const std::vector<ExtensionItem>& inputItems() const { return inputItems_; }

    // Answers the request. Only the first call has any effect.
    void completeRequestReturningItems(std::vector<ExtensionItem> items);

private:
    std::vector<ExtensionItem> inputItems_;
    Completion completion_;
};

// What a handler of extension requests implements.
class ExtensionRequestHandling {
public:
    virtual ~ExtensionRequestHandling() = default;
    virtual void beginRequestWithExtensionContext(ExtensionContext& context) = 0;

    // The members of a message this handler reads. The host still checks
    // every member of a message (each must be a string), but keeps only
    // these, so a message of millions of members costs no more than its
    // bytes. Empty: every member is kept.
    virtual std::span<const std::string_view> messageMembers() const { return {}; }
};

// Writes one log line in quoted form: the text in double quotes with each
// double quote, backslash and line break escaped by a backslash (a line
// break as \n), then a line break.
std::string quotedLogLine(std::string_view text);

} // namespace vesmara::platform
