#pragma once

#include "NativeMessagingHost.h"
#include "Platform/KeyValueStore.h"
#include "Settings/SiteList.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesmara {

// Answers the browser extension's messages from the shared settings store:
// every message, whatever it asks, is answered exactly once by `answer`,
// from the message as read to the reply the host writes. Each function's
// answer is a member of its own (answerSettings, save, ...).
//
// A "getSettings" reply that would be larger than the browser takes from a
// host (NativeMessagingLimits::maxOutgoingMessage) carries, instead of
// "siteSettings", "siteSettingsParts" (how many) and "siteSettingsHash"
// (which version of the list). {"function": "getSettingsPart", "index": "i"}
// then answers part i ("siteSettingsPart", at most about 900 kB) with the
// count and hash; the parts joined in order are the text "siteSettings"
// would have been. A host that answered "getSettings" answers the parts of
// the list it read then (one text, whatever was written meanwhile); one
// that did not reads the list as it is. "getPresets" does the same with
// "presetsParts", "presetsHash", "getPresetsPart" and "presetsPart".
//
// A global user agent or viewport too large for the reply is left out of it
// alone, and "leftOut" names it with the reason: {"userAgent": "why"}.
//
// A "saveSettings" or "forceExtensionReset" that was not made (the store
// refused it, or a value broke the rules: a user agent that is not one line
// or is far too long, a site list that breaks the list's rules,
// checkSiteList) is answered with
// {"message": {"error": "<what failed>: <why>"}} instead of the empty reply
// of a change that landed. A change that landed raises
// "ShouldExtensionUpdate" in the same transaction, so every other watching
// host tells its browser.
//
// Which version of a site list this is, as "siteSettingsHash" names it:
// siteListFingerprint (Settings/SiteList.h) of the text as the extension
// reads it.
// A "saveSettings" carrying "siteSettingsBase" is written only while the
// stored list still has that hash; otherwise it writes nothing and answers
// {"siteSettingsChanged": "true"}.
//
// "containerSettings" (the per-container list, Settings/ContainerList.h)
// travels in "getSettings" and "saveSettings" beside "siteSettings", always
// whole; a save whose list breaks the list's rules is refused as above. A
// save carrying "containerSettingsBase" (containerListFingerprint of the
// list as read) is written only while the stored list still has it;
// otherwise it writes nothing and answers {"containerSettingsChanged":
// "true"} (beside "siteSettingsChanged" when both lists changed).
//
// Messages of a shape this host does not know come from an extension of
// another build, and are answered so, never with silence:
// {"message": {"error": "Vesmara and its browser extension are from
// different versions: <what>", "vesmaraVersion": "<buildVersion()>"}}.
// That is a message that is no object whose members are all strings, one
// that names no function or one this host does not know, a question for a
// part without a readable "index", and any message whose "version" member
// is not this build's (a message without one, as older extensions and the
// command-line tools send, is answered by its shape alone). The members a
// message may carry besides are passed over.

// One value for everything "getSettings" and "getPresets" answer from, read
// at one moment: it changes whenever any of that changes. Valid within one
// process only (it is no fingerprint to hand on).
std::uint64_t settingsStamp(const platform::KeyValueStore& store);

// Writes one log line in quoted form: the text in double quotes with each
// double quote, backslash and line break escaped by a backslash (a line
// break as \n), then a line break.
std::string quotedLogLine(std::string_view text);

class SafariWebExtensionHandler final : public MessageHandling {
public:
    using LogSink = std::function<void(std::string_view quotedLine)>;

    // Uses the given store (the host's main opens it from the host's bundle
    // identifier) and log sink (each line arrives already quoted). A change
    // the store refuses is logged with the store's reason, and the reply
    // says so. A log line longer than a few kilobytes is cut, with the
    // length of the whole text noted.
    // `makeWatch` sets up the watch a "watchSettings" asks for (see
    // NativeMessagingHost.h); without it, or when it gives none, the reply
    // says the host cannot watch.
    SafariWebExtensionHandler(std::unique_ptr<platform::KeyValueStore> defaults, LogSink log,
                              ChangeWatchFactory makeWatch = {});

    Outcome answer(const std::optional<nlohmann::json>& message) override;
    // Those of the messages above: "function", "version", "index" and the
    // values "saveSettings" carries.
    std::span<const std::string_view> messageMembers() const override;

private:
    // One message's reply as JSON: nothing for a message that has none of
    // its own (the browser then receives {}). `text` is the reply already
    // written, when its size had to be known; `served` is false for a
    // message of a shape this host does not know.
    struct Reply {
        std::optional<nlohmann::json> value = std::nullopt;
        std::string text = {};
        bool served = true;
        std::unique_ptr<ChangeWatch> watch = nullptr;
    };
    // A reply that carries `message`.
    static Reply replyWith(nlohmann::json message) { return {nlohmann::json{{"message", std::move(message)}}, {}}; }

    void log(std::string_view text) const;
    void logFailure(std::string_view what, const platform::StoreResult& result) const;

    // Which of the answers below a message gets (the first checks its
    // shape and version, the second picks by its function).
    Reply respond(const std::optional<nlohmann::json>& message);
    Reply dispatch(std::string_view function, const nlohmann::json& message);

    Reply answerShouldUpdate();
    Reply answerSettings();
    Reply answerSettingsPart(const nlohmann::json& message);
    Reply answerPresets();
    Reply answerPresetsPart(const nlohmann::json& message);
    Reply save(const nlohmann::json& message);
    // Inside the save's transaction: writes the values that differ from
    // the stored ones.
    platform::StoreResult writeSaved(const nlohmann::json& message, platform::KeyValueStore& store) const;
    Reply acknowledgeUpdate();
    Reply reset();
    Reply watchSettings();

    // A text cut into parts (the site list as the extension reads it, or
    // the presets), kept for the questions that follow: a list of many
    // megabytes is read and cut once, not again for every part.
    struct PartedText {
        bool made = false;
        std::string text;
        std::vector<std::pair<std::size_t, std::size_t>> cuts;  // each part's offset and length
        std::string hash;
    };
    static void cut(PartedText& parted, std::string text);
    // The reply to a question for part `index` of `parted`, its members
    // named `<prefix>Parts`, `<prefix>Hash` and `<prefix>Part`.
    static nlohmann::json partReply(const PartedText& parted, const std::string& prefix, std::size_t index);
    // Whether the reply with this message, written, stays within the
    // browser's limit.
    static bool fits(const nlohmann::json& message);
    // The part a question names, or, when its "index" cannot be read,
    // nothing and the reply that says so.
    std::optional<std::size_t> partAskedFor(std::string_view function, const nlohmann::json& message, Reply& refused);
    // The global values too large for any reply, taken out of `settings`
    // and named with the reason.
    nlohmann::json leaveOutOversized(nlohmann::json& settings);
    // Puts the site list into the "getSettings" reply whole, or the count
    // and hash of its parts; the reply itself when it had to be written to
    // tell.
    std::optional<Reply> addSiteList(nlohmann::json& settings, std::string sites);

    Reply refuse(const std::string& what);
    // Answers a message from an extension of another build: `what` names
    // what differs.
    Reply mismatch(const std::string& what);

    std::unique_ptr<platform::KeyValueStore> defaults;
    LogSink log_;
    ChangeWatchFactory makeWatch_;
    bool watchAsked_ = false;
    bool watching_ = false;
    PartedText siteList_;
    PartedText presets_;
};

} // namespace vesmara
