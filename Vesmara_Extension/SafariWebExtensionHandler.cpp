#include "SafariWebExtensionHandler.h"

#include "Model/StoreKeys.h"
#include "Model/UnreadableData.h"
#include "Model/UserAgentText.h"
#include "Model/Utf8.h"
#include "NativeMessagingHost.h"
#include "Transfer/Backups.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

namespace vesmara {
namespace {

using Json = nlohmann::json;

// The message must be an object whose members are all strings.
const Json* messageMap(const platform::ExtensionItem& item) {
    const auto& userInfo = item.userInfo();
    if (!userInfo || !userInfo->is_object()) return nullptr;
    auto message = userInfo->find(platform::extensionMessageKey);
    if (message == userInfo->end() || !message->is_object()) return nullptr;
    for (const auto& member : *message)
        if (!member.is_string()) return nullptr;
    return &*message;
}

// A value of a type this program does not read (a newer or another
// program wrote it) is kept beside the store before a save replaces it.
KeptCopy keepForeignValue(const platform::KeyValueStore& store, std::string_view key) {
    auto stored = readStoredText(store, key);
    if (!stored.foreign) return {};
    return keepUnreadableCopy(store, key, *stored.text);
}

// The stored list escapes every forward slash ("\/"); the script wants
// those plain. Only that escape is undone: an escaped quote or backslash
// keeps its backslash, so the text stays valid JSON with the same content.
std::string withPlainSlashes(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            if (text[i + 1] != '/') result.push_back('\\');
            result.push_back(text[++i]);
        } else {
            result.push_back(text[i]);
        }
    }
    return result;
}

// Why a value the script wants saved would break the browser's rules (a
// user agent that is not one line of text) or the site list's (SiteList.h:
// an entry naming a site an earlier one names, a domain that matches no
// site or holds a control character, unless the stored list already had
// that entry so), or nothing when it is fine. A site list that is no list
// of site settings is stored as received.
std::optional<std::string> refusal(std::string_view field, const std::string& value, platform::KeyValueStore& store) {
    if (field == "userAgent") {
        if (isOneLineText(value)) return std::nullopt;
        return "the user agent holds " + std::string(controlCharacterName(value));
    }
    if (field == "siteSettings") {
        if (auto sites = decodeSiteList(value)) {
            for (const auto& site : *sites)
                if (!isOneLineText(site.userAgent))
                    return "the user agent for " + escapedForDisplay(site.domain) + " holds " +
                           std::string(controlCharacterName(site.userAgent));
            const auto stored = decodeSiteList(store.string(keys::siteSettings).value_or(""));
            if (const auto problems = checkSiteList(*sites, stored.value_or(std::vector<SiteSetting>{}));
                !problems.empty()) {
                const auto& first = problems.front();
                return "the entry for \"" + escapedForDisplay(first.domain) + "\" breaks the site list's rules: " +
                       first.reason +
                       (problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) + " more entries)" : "");
            }
        }
    }
    return std::nullopt;
}

// A site list whose "getSettings" reply would be larger than the browser
// takes goes in parts: slices of the one text, each at most this many bytes
// once written as a JSON string, so every reply stays well under the limit.
constexpr std::size_t partBudget = 900 * 1000;

// One character of the text at `at`: how many bytes it takes, and how many
// it takes written inside a JSON string (as replyText writes it: quotes,
// backslashes and control characters escaped, UTF-8 as it is, and a byte
// that is not UTF-8 replaced by the three bytes of U+FFFD).
struct Character {
    std::size_t length;
    std::size_t written;
};

Character characterAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead == '"' || lead == '\\') return {1, 2};
    if (lead < 0x20) return {1, lead == '\b' || lead == '\f' || lead == '\n' || lead == '\r' || lead == '\t' ? 2u : 6u};
    if (lead < 0x80) return {1, 1};
    const std::size_t length = utf8SequenceLength(text, at);
    if (length == 0) return {1, 3};  // not UTF-8: written as U+FFFD
    return {length, length};
}

// Where the text is cut into slices of at most `budget` written bytes
// (offset and length of each), never inside a character. The cuts depend
// on the text alone, so every host process cuts the same text the same way.
std::vector<std::pair<std::size_t, std::size_t>> cutsOf(std::string_view text, std::size_t budget = partBudget) {
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    std::size_t start = 0, written = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto character = characterAt(text, at);
        if (written + character.written > budget && at > start) {
            cuts.emplace_back(start, at - start);
            start = at;
            written = 0;
        }
        written += character.written;
        at += character.length;
    }
    if (start < text.size()) cuts.emplace_back(start, text.size() - start);
    return cuts;
}

// A part's index as the message carries it: decimal digits only.
std::optional<std::size_t> partIndex(const std::string& text) {
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return index;
}

// A log line keeps this much of its text at most (a reply with a large site
// list would otherwise put megabytes into the browser's log for every page).
constexpr std::size_t maxLogText = 4096;

std::string cutForLog(std::string_view text) {
    if (text.size() <= maxLogText) return std::string(text);
    std::size_t end = maxLogText;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // not inside a character
    return std::string(text.substr(0, end)) + "... (cut, " + std::to_string(text.size()) + " bytes in all)";
}

} // namespace

SafariWebExtensionHandler::SafariWebExtensionHandler(std::unique_ptr<platform::KeyValueStore> store, LogSink log,
                                                     std::function<void()> served)
    : defaults(std::move(store)), log_(std::move(log)), served_(std::move(served)) {}

void SafariWebExtensionHandler::log(std::string_view text) const {
    if (log_) log_(platform::quotedLogLine(cutForLog(text)));
}

const SafariWebExtensionHandler::SiteListParts& SafariWebExtensionHandler::siteListParts(std::string stored) {
    if (stored != parts_.stored || parts_.hash.empty()) {
        parts_.text = withPlainSlashes(stored);
        parts_.cuts = cutsOf(parts_.text);
        parts_.hash = siteListFingerprint(parts_.text);
        parts_.stored = std::move(stored);
    }
    return parts_;
}

void SafariWebExtensionHandler::logFailure(std::string_view what, const platform::StoreResult& result) const {
    if (!result) log(std::string(what) + ": " + result.reason());
}

void SafariWebExtensionHandler::beginRequestWithExtensionContext(platform::ExtensionContext& context) {
    platform::ExtensionItem reply;
    bool named = false;
    const auto& items = context.inputItems();
    if (!items.empty()) {
        if (const Json* message = messageMap(items.front())) {
            if (auto function = message->find("function"); function != message->end()) {
                named = true;
                handle(function->get_ref<const std::string&>(), *message, reply);
            }
        }
    }
    log("Extension is going to be told:\n" + reply.description());
    context.completeRequestReturningItems({std::move(reply)});
    if (named && served_) served_();
}

void SafariWebExtensionHandler::handle(std::string_view function, const nlohmann::json& message,
                                       platform::ExtensionItem& reply) {
    auto member = [&](const char* name) -> const std::string* {
        auto it = message.find(name);
        return it == message.end() ? nullptr : &it->get_ref<const std::string&>();
    };

    if (function == "shouldExtensionUpdate") {
        log("Extension just asked native app whether it should update");
        reply.setUserInfo({{"message", {{"shouldExtensionUpdate", defaults->boolean(keys::shouldExtensionUpdate)}}}});
    } else if (function == "getSettings") {
        log("Extension just asked native app for site settings");
        Json settings = Json::object();
        std::optional<std::string> userAgent, viewport, sites;
        bool autoRefresh = false;
        defaults->readTogether([&] {
            userAgent = defaults->string(keys::userAgent);
            viewport = defaults->string(keys::globalViewport);
            autoRefresh = defaults->boolean(keys::autoRefreshEnabled);
            sites = defaults->string(keys::siteSettings);
        });
        if (userAgent) settings["userAgent"] = *userAgent;
        if (viewport) settings["globalViewport"] = *viewport;
        settings["autoRefreshEnabled"] = autoRefresh ? "true" : "false";
        if (sites) {
            // Too large for one reply: the count of its parts instead, which
            // the extension asks for one by one ("getSettingsPart"). A text
            // is never written shorter than it is, nor more than six times
            // longer: only lists in between are written out to tell.
            const auto limit = NativeMessagingLimits{}.maxOutgoingMessage;
            auto text = withPlainSlashes(*sites);
            bool fits = text.size() <= limit;
            if (fits) {
                const bool surely = 6 * text.size() + replyText({{"message", settings}}).size() + 32 <= limit;
                settings["siteSettings"] = std::move(text);
                fits = surely || replyText({{"message", settings}}).size() <= limit;
            }
            if (!fits) {
                const auto& list = siteListParts(std::move(*sites));
                settings.erase("siteSettings");
                settings["siteSettingsParts"] = list.cuts.size();
                settings["siteSettingsHash"] = list.hash;
            }
        }
        reply.setUserInfo({{"message", settings}});
    } else if (function == "getSettingsPart") {
        const auto* text = member("index");
        const auto index = text ? partIndex(*text) : std::nullopt;
        if (!index) return;
        log("Extension just asked native app for part " + *text + " of the site settings");
        const auto& list = siteListParts(defaults->string(keys::siteSettings).value_or(""));
        Json part = {{"siteSettingsParts", list.cuts.size()}, {"siteSettingsHash", list.hash}};
        if (*index < list.cuts.size())
            part["siteSettingsPart"] = list.text.substr(list.cuts[*index].first, list.cuts[*index].second);
        reply.setUserInfo({{"message", part}});
    } else if (function == "getPresets") {
        log("Extension just asked native app for presets");
        Json presets = Json::object();
        if (auto text = defaults->string(keys::extensionPresets)) presets["presets"] = *text;
        reply.setUserInfo({{"message", presets}});
    } else if (function == "saveSettings") {
        log("Extension just asked native app to save settings");
        // A sender that changed the site list it read names that list
        // ("siteSettingsBase": the "siteSettingsHash" of its text as read).
        // When the list changed meanwhile (the app or the command line added
        // a site), nothing is written: the sender reads again and repeats
        // its change, so neither change is lost.
        const auto* base = member("siteSettingsBase");
        bool changedMeanwhile = false;
        // The three go in together: a settings change is never half saved.
        logFailure("The settings could not be saved", defaults->transaction([&](platform::KeyValueStore& store) {
            if (base && siteListFingerprint(withPlainSlashes(store.string(keys::siteSettings).value_or(""))) != *base) {
                changedMeanwhile = true;
                return platform::StoreResult();
            }
            const std::pair<const char*, std::string_view> fields[] = {
                {"userAgent", keys::userAgent}, {"globalViewport", keys::globalViewport}, {"siteSettings", keys::siteSettings}};
            for (const auto& [name, key] : fields) {
                auto* value = member(name);
                if (!value) continue;
                // A value that would break the browser's rules is left out;
                // the others are saved.
                if (auto why = refusal(name, *value, store)) {
                    log(std::string("The ") + name + " setting was not saved: " + *why);
                    continue;
                }
                if (auto kept = keepForeignValue(store, key); !kept.result) return kept.result;
                else if (!kept.path.empty())
                    log("The stored " + std::string(key) + " could not be read; a copy was kept in " + kept.path.string());
                if (auto written = store.setString(*value, key); !written) return written;
            }
            return platform::StoreResult();
        }));
        if (changedMeanwhile) {
            log("The settings were not saved: the per-site list changed since the extension read it");
            reply.setUserInfo({{"message", {{"siteSettingsChanged", "true"}}}});
            return;
        }
        logFailure("The settings could not be synchronized", defaults->synchronize());
    } else if (function == "hasExtensionUpdated") {
        log("Extension just told native app it was updated");
        logFailure("The update flag could not be lowered", defaults->setBool(false, keys::shouldExtensionUpdate));
    } else if (function == "forceExtensionReset") {
        log("Extension was just told to reset all rules");
        // What the reset removes can be put back (vesmara-cli backups restore).
        if (const auto backup = takeBackup(*defaults, BackupReason::reset); !backup.result) {
            logFailure("The settings were not reset, since no backup could be made first", backup.result);
            return;
        }
        logFailure("The settings could not be reset", defaults->transaction([&](platform::KeyValueStore& store) {
            for (auto key : {keys::userAgent, keys::globalViewport, keys::siteSettings})
                if (auto removed = store.remove(key); !removed) return removed;
            return platform::StoreResult();
        }));
    }
}

} // namespace vesmara
