#include "SafariWebExtensionHandler.h"

#include "Model/StoreKeys.h"
#include "Model/UnreadableData.h"
#include "Model/UserAgentText.h"
#include "Model/Utf8.h"
#include "NativeMessagingHost.h"
#include "Settings/ContainerList.h"
#include "Transfer/Backups.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vesmara {
namespace {

using Json = nlohmann::json;

// The only shape of message this host reads: an object whose members are
// all strings.
bool isFlatMap(const Json& message) {
    return message.is_object() &&
           std::all_of(message.begin(), message.end(), [](const Json& member) { return member.is_string(); });
}

// A member of a message (read as a flat map), or nothing.
const std::string* memberOf(const Json& message, std::string_view name) {
    const auto it = message.find(name);
    return it == message.end() ? nullptr : &it->get_ref<const std::string&>();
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
// In place: the text only gets shorter.
void makeSlashesPlain(std::string& text) {
    std::size_t to = text.find('\\');
    if (to == std::string::npos) return;
    for (std::size_t from = to; from < text.size();) {
        const std::size_t at = std::min(text.find('\\', from), text.size());
        if (to != from) std::memmove(text.data() + to, text.data() + from, at - from);
        to += at - from;
        if (at == text.size()) break;
        if (at + 1 == text.size()) {  // a backslash at the very end stays
            text[to++] = '\\';
            break;
        }
        if (text[at + 1] != '/') text[to++] = '\\';
        text[to++] = text[at + 1];
        from = at + 2;
    }
    text.resize(to);
}

std::string withPlainSlashes(std::string text) {
    makeSlashesPlain(text);
    return text;
}

// The longest global user agent a save may store. Real ones take a few
// hundred bytes, and no server takes a request header of more than a few
// kilobytes; a longer one is a mistake (or an attack on every later reply).
constexpr std::size_t maxUserAgentBytes = 64 * 1024;

// Per-container settings (Firefox's containers): the list passes through
// "getSettings" and "saveSettings" as the site list does, as one text (it is
// small: ContainerList.h's limits), checked against the list's rules. A
// text that is no list at all is refused, as the list of another writer
// that cannot be read is kept.
std::optional<std::string> containerListRefusal(const std::string& value, platform::KeyValueStore& store) {
    const auto containers = decodeContainerList(value);
    if (!containers) return "the per-container list is no list of container settings";
    const auto stored = decodeContainerList(store.string(keys::containerSettings).value_or(""));
    const auto problems = checkContainerList(*containers, stored.value_or(std::vector<ContainerSetting>{}));
    if (problems.empty()) return std::nullopt;
    return "the entry for the container \"" + escapedForDisplay(problems.front().name) +
           "\" breaks the per-container list's rules: " + problems.front().reason;
}

// Why a value the script wants saved would break the browser's rules (a
// user agent that is not one line of text, or far too long for a header)
// or the site list's (SiteList.h: an entry naming a site an earlier one
// names, a domain that matches no site or holds a control character, unless
// the stored list already had that entry so), or nothing when it is fine. A
// site list that is no list of site settings is stored as received.
std::optional<std::string> refusal(std::string_view field, const std::string& value, platform::KeyValueStore& store) {
    if (field == "userAgent") {
        if (value.size() > maxUserAgentBytes)
            return "the user agent is " + std::to_string(value.size()) + " bytes long, more than the " +
                   std::to_string(maxUserAgentBytes) + " a user agent may take";
        if (isOneLineText(value)) return std::nullopt;
        return "the user agent holds " + std::string(controlCharacterName(value));
    }
    if (field == "containerSettings") return containerListRefusal(value, store);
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

// A site list (or presets text) whose reply would be larger than the
// browser takes goes in parts: slices of the one text, each at most this
// many bytes once written as a JSON string, so every reply stays well under
// the limit.
constexpr std::size_t partBudget = 900 * 1000;

// Room kept in a "getSettings" reply beside its values, for the parts'
// count and hash and the notes on what was left out.
constexpr std::size_t replyRoom = 4096;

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
// (offset and length of each), never inside a character, and its
// fingerprint: one pass over a text of many megabytes. The cuts depend on
// the text alone, so every host process cuts the same text the same way.
struct Cut {
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    std::string hash;
};

Cut cutOf(std::string_view text, std::size_t budget = partBudget) {
    Cut cut;
    SiteListFingerprint fingerprint;
    std::size_t start = 0, written = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto character = characterAt(text, at);
        if (written + character.written > budget && at > start) {
            cut.cuts.emplace_back(start, at - start);
            start = at;
            written = 0;
        }
        written += character.written;
        fingerprint.add(text.substr(at, character.length));
        at += character.length;
    }
    if (start < text.size()) cut.cuts.emplace_back(start, text.size() - start);
    cut.hash = fingerprint.text();
    return cut;
}

// How many bytes the text takes written inside a JSON string, quotes
// included.
std::size_t writtenSize(std::string_view text) {
    std::size_t written = 2;
    for (std::size_t at = 0; at < text.size();) {
        const auto character = characterAt(text, at);
        written += character.written;
        at += character.length;
    }
    return written;
}

// A part's index as the message carries it: decimal digits only.
std::optional<std::size_t> partIndex(const std::string& text) {
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return index;
}

// A text the extension sent (a function's name, its version), as a reply
// or log line quotes it: its first 64 bytes at most, never cut inside a
// character, control characters escaped.
std::string shown(std::string_view text) {
    constexpr std::size_t most = 64;
    if (text.size() <= most) return escapedForDisplay(text);
    std::size_t end = most;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return escapedForDisplay(text.substr(0, end)) + "...";
}

constexpr std::string_view knownMembers[] = {"function",          "version",          "index",
                                             "userAgent",         "globalViewport",   "siteSettings",
                                             "siteSettingsBase",  "containerSettings", "containerSettingsBase"};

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

std::string quotedLogLine(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 4);
    line.push_back('"');
    for (char c : text) {
        switch (c) {
        case '"': line += "\\\""; break;
        case '\\': line += "\\\\"; break;
        case '\n': line += "\\n"; break;
        default: line.push_back(c);
        }
    }
    line += "\"\n";
    return line;
}

SafariWebExtensionHandler::SafariWebExtensionHandler(std::unique_ptr<platform::KeyValueStore> store, LogSink log,
                                                     ChangeWatchFactory makeWatch)
    : defaults(std::move(store)), log_(std::move(log)), makeWatch_(std::move(makeWatch)) {}

void SafariWebExtensionHandler::log(std::string_view text) const {
    if (log_) log_(quotedLogLine(cutForLog(text)));
}

void SafariWebExtensionHandler::logFailure(std::string_view what, const platform::StoreResult& result) const {
    if (!result) log(std::string(what) + ": " + result.reason());
}

std::span<const std::string_view> SafariWebExtensionHandler::messageMembers() const { return knownMembers; }

Outcome SafariWebExtensionHandler::answer(const std::optional<Json>& message) {
    auto reply = respond(message);
    Outcome outcome;
    outcome.reply = !reply.text.empty() ? std::move(reply.text) : reply.value ? replyText(*reply.value) : "{}";
    // The log has always shown the reply in this form.
    if (log_)
        log("Extension is going to be told:\n<ExtensionItem: userInfo=" +
            (reply.value ? outcome.reply : std::string("(null)")) + ">");
    outcome.served = reply.served;
    outcome.watch = std::move(reply.watch);
    return outcome;
}

SafariWebExtensionHandler::Reply SafariWebExtensionHandler::respond(const std::optional<Json>& message) {
    const std::string ours(buildVersion());
    if (!message || !isFlatMap(*message))
        return mismatch("Vesmara " + ours + " cannot read a message that is not an object whose members are all text");
    if (const auto* version = memberOf(*message, versionMember); version && *version != ours)
        return mismatch("the extension is " + shown(*version) + ", Vesmara is " + ours);
    const auto* function = memberOf(*message, "function");
    if (!function) return mismatch("Vesmara " + ours + " cannot read a message that names no function");
    return dispatch(*function, *message);
}

SafariWebExtensionHandler::Reply SafariWebExtensionHandler::dispatch(std::string_view function, const Json& message) {
    if (function == "shouldExtensionUpdate") return answerShouldUpdate();
    if (function == "getSettings") return answerSettings();
    if (function == "getSettingsPart") return answerSettingsPart(message);
    if (function == "getPresets") return answerPresets();
    if (function == "getPresetsPart") return answerPresetsPart(message);
    if (function == "saveSettings") return save(message);
    if (function == "hasExtensionUpdated") return acknowledgeUpdate();
    if (function == "forceExtensionReset") return reset();
    if (function == watchSettingsFunction) return watchSettings();
    return mismatch("Vesmara " + std::string(buildVersion()) + " does not know the message \"" + shown(function) + "\"");
}

SafariWebExtensionHandler::Reply SafariWebExtensionHandler::refuse(const std::string& what) {
    log(what);
    return replyWith({{"error", what}});
}

SafariWebExtensionHandler::Reply SafariWebExtensionHandler::mismatch(const std::string& what) {
    const std::string text = "Vesmara and its browser extension are from different versions: " + what;
    log(text);
    auto reply = replyWith({{"error", text}, {"vesmaraVersion", std::string(buildVersion())}});
    reply.served = false;
    return reply;
}

SafariWebExtensionHandler::Reply SafariWebExtensionHandler::answerShouldUpdate() {
    log("Extension just asked native app whether it should update");
    return replyWith({{"shouldExtensionUpdate", defaults->boolean(keys::shouldExtensionUpdate)}});
}

SafariWebExtensionHandler::Reply SafariWebExtensionHandler::acknowledgeUpdate() {
    log("Extension just told native app it was updated");
    logFailure("The update flag could not be lowered", defaults->setBool(false, keys::shouldExtensionUpdate));
    return {};
}

SafariWebExtensionHandler::Reply SafariWebExtensionHandler::watchSettings() {
    Reply reply;
    // Set up once per connection; asked again, the answer is the same.
    if (!watchAsked_) {
        watchAsked_ = true;
        if (makeWatch_) {
            reply.watch = makeWatch_();
            watching_ = reply.watch != nullptr;
            log(watching_ ? "watching the settings for changes"
                          : "cannot watch the settings for changes; the extension will ask instead");
        }
    }
    reply.value = Json{{"message", {{"watching", watching_}}}};
    // Asking to watch is no check-in: the reads that follow are.
    reply.served = !makeWatch_;
    return reply;
}

// --- Parts

void SafariWebExtensionHandler::cut(PartedText& parted, std::string text) {
    auto cut = cutOf(text);
    parted.cuts = std::move(cut.cuts);
    parted.hash = std::move(cut.hash);
    parted.text = std::move(text);
    parted.made = true;
}

Json SafariWebExtensionHandler::partReply(const PartedText& parted, const std::string& prefix, std::size_t index) {
    Json part = {{prefix + "Parts", parted.cuts.size()}, {prefix + "Hash", parted.hash}};
    if (index < parted.cuts.size())
        part[prefix + "Part"] = parted.text.substr(parted.cuts[index].first, parted.cuts[index].second);
    return part;
}

bool SafariWebExtensionHandler::fits(const Json& message) {
    return replyText({{"message", message}}).size() <= NativeMessagingLimits{}.maxOutgoingMessage;
}

std::optional<std::size_t> SafariWebExtensionHandler::partAskedFor(std::string_view function, const Json& message,
                                                                   Reply& refused) {
    const auto* index = memberOf(message, "index");
    auto part = index ? partIndex(*index) : std::nullopt;
    if (!part)
        refused = mismatch("Vesmara " + std::string(buildVersion()) + " cannot read which part \"" + shown(function) +
                           "\" asks for (" + (index ? "index \"" + shown(*index) + "\"" : std::string("no index")) +
                           ")");
    return part;
}

SafariWebExtensionHandler::Reply SafariWebExtensionHandler::answerSettingsPart(const Json& question) {
    Reply refused;
    const auto part = partAskedFor("getSettingsPart", question, refused);
    if (!part) return refused;
    log("Extension just asked native app for part " + std::to_string(*part) + " of the site settings");
    // A host started for a part alone reads the list as it is now.
    if (!siteList_.made) cut(siteList_, withPlainSlashes(defaults->string(keys::siteSettings).value_or("")));
    return replyWith(partReply(siteList_, "siteSettings", *part));
}

SafariWebExtensionHandler::Reply SafariWebExtensionHandler::answerPresetsPart(const Json& question) {
    Reply refused;
    const auto part = partAskedFor("getPresetsPart", question, refused);
    if (!part) return refused;
    log("Extension just asked native app for part " + std::to_string(*part) + " of the presets");
    if (!presets_.made) cut(presets_, defaults->string(keys::extensionPresets).value_or(""));
    return replyWith(partReply(presets_, "presets", *part));
}

// --- getSettings and getPresets

SafariWebExtensionHandler::Reply SafariWebExtensionHandler::answerSettings() {
    log("Extension just asked native app for site settings");
    Json settings = Json::object();
    std::optional<std::string> userAgent, viewport, sites, containers;
    bool autoRefresh = false;
    defaults->readTogether([&] {
        userAgent = defaults->string(keys::userAgent);
        viewport = defaults->string(keys::globalViewport);
        autoRefresh = defaults->boolean(keys::autoRefreshEnabled);
        sites = defaults->string(keys::siteSettings);
        containers = defaults->string(keys::containerSettings);
    });
    if (userAgent) settings["userAgent"] = std::move(*userAgent);
    if (viewport) settings["globalViewport"] = std::move(*viewport);
    if (containers) settings["containerSettings"] = withPlainSlashes(std::move(*containers));
    settings["autoRefreshEnabled"] = autoRefresh ? "true" : "false";
    if (auto leftOut = leaveOutOversized(settings); !leftOut.empty()) settings["leftOut"] = std::move(leftOut);

    // This reading decides which list any parts asked for next come from.
    siteList_ = {};
    if (sites) {
        if (auto written = addSiteList(settings, std::move(*sites))) return std::move(*written);
    }
    return replyWith(std::move(settings));
}

Json SafariWebExtensionHandler::leaveOutOversized(Json& settings) {
    // A global value too large for any reply (stored by another writer, or
    // by an older host) is left out alone, the larger first, and named with
    // the reason: every other setting still arrives.
    const auto limit = NativeMessagingLimits{}.maxOutgoingMessage;
    Json leftOut = Json::object();
    for (;;) {
        const char* largest = nullptr;
        std::size_t total = 0, largestSize = 0;
        for (const char* name : {"userAgent", "globalViewport", "containerSettings"}) {
            if (!settings.contains(name)) continue;
            const auto size = writtenSize(settings[name].get_ref<const std::string&>());
            total += size;
            if (size > largestSize) {
                largest = name;
                largestSize = size;
            }
        }
        if (!largest || total + replyRoom <= limit) break;
        const auto bytes = settings[largest].get_ref<const std::string&>().size();
        leftOut[largest] = "it is " + std::to_string(bytes) + " bytes long, more than one reply to the browser may carry (" +
                           std::to_string(limit) + " bytes)";
        log(std::string("The ") + largest + " setting was left out of the reply: " + leftOut[largest].get<std::string>());
        settings.erase(largest);
    }
    return leftOut;
}

std::optional<SafariWebExtensionHandler::Reply> SafariWebExtensionHandler::addSiteList(Json& settings, std::string text) {
    // Too large for one reply: the count of its parts instead, which the
    // extension asks for one by one ("getSettingsPart"). A text is never
    // written shorter than it is, nor more than six times longer: only
    // lists in between are written out to tell.
    const auto limit = NativeMessagingLimits{}.maxOutgoingMessage;
    makeSlashesPlain(text);
    bool whole = text.size() <= limit;
    if (whole) {
        const bool surely = 6 * text.size() + replyText({{"message", settings}}).size() + 32 <= limit;
        settings["siteSettings"] = std::move(text);
        if (!surely) {
            // Written out to tell; when it fits, that text is the reply.
            Json info = Json::object();
            info["message"] = std::move(settings);
            std::string written = replyText(info);
            if (written.size() <= limit) return Reply{std::move(info), std::move(written)};
            settings = std::move(info["message"]);
            text = std::move(settings["siteSettings"].get_ref<std::string&>());
            settings.erase("siteSettings");
            whole = false;
        }
    }
    if (!whole) {
        cut(siteList_, std::move(text));
        settings["siteSettingsParts"] = siteList_.cuts.size();
        settings["siteSettingsHash"] = siteList_.hash;
    }
    return std::nullopt;
}

SafariWebExtensionHandler::Reply SafariWebExtensionHandler::answerPresets() {
    log("Extension just asked native app for presets");
    presets_ = {};
    Json presets = Json::object();
    if (auto text = defaults->string(keys::extensionPresets)) {
        presets["presets"] = std::move(*text);
        // Too large for one reply: in parts, as the site list goes.
        if (!fits(presets)) {
            std::string whole = std::move(presets["presets"].get_ref<std::string&>());
            presets.erase("presets");
            cut(presets_, std::move(whole));
            presets["presetsParts"] = presets_.cuts.size();
            presets["presetsHash"] = presets_.hash;
        }
    }
    return replyWith(std::move(presets));
}

// --- saveSettings and forceExtensionReset

namespace {

// What a "saveSettings" may carry, and where each goes.
constexpr std::pair<const char*, std::string_view> savedFields[] = {
    {"userAgent", keys::userAgent},
    {"globalViewport", keys::globalViewport},
    {"siteSettings", keys::siteSettings},
    {"containerSettings", keys::containerSettings}};

// Why the values a save carries may not be stored, or nothing: one that
// would break the browser's rules or the list's refuses the whole save, so
// a settings change is never half saved.
std::optional<std::string> refusalOfSave(const Json& message, platform::KeyValueStore& store) {
    for (const auto& [name, key] : savedFields)
        if (const auto* value = memberOf(message, name))
            if (auto why = refusal(name, *value, store)) return why;
    return std::nullopt;
}

} // namespace

platform::StoreResult SafariWebExtensionHandler::writeSaved(const Json& message, platform::KeyValueStore& store) const {
    bool changed = false;
    for (const auto& [name, key] : savedFields) {
        const auto* value = memberOf(message, name);
        if (!value || store.string(key) == *value) continue;
        // A value of a type this program does not read is kept aside
        // before it is replaced.
        if (auto kept = keepForeignValue(store, key); !kept.result) return kept.result;
        else if (!kept.path.empty())
            log("The stored " + std::string(key) + " could not be read; a copy was kept in " + kept.path.string());
        if (auto written = store.setString(*value, key); !written) return written;
        changed = true;
    }
    // Every other browser's watching host hears of it, as of the app's
    // changes; the sender's own acknowledgement lowers the flag again.
    return changed ? store.setBool(true, keys::shouldExtensionUpdate) : platform::StoreResult();
}

SafariWebExtensionHandler::Reply SafariWebExtensionHandler::save(const Json& message) {
    log("Extension just asked native app to save settings");
    // A sender that changed the site list it read names that list
    // ("siteSettingsBase": the "siteSettingsHash" of its text as read).
    // When the list changed meanwhile (the app or the command line added
    // a site), nothing is written: the sender reads again and repeats
    // its change, so neither change is lost.
    // The per-container list the same way ("containerSettingsBase").
    const auto* base = memberOf(message, "siteSettingsBase");
    const auto* containerBase = memberOf(message, "containerSettingsBase");
    bool sitesChanged = false, containersChanged = false;
    std::optional<std::string> refused;
    const auto saved = defaults->transaction([&](platform::KeyValueStore& store) {
        if ((refused = refusalOfSave(message, store))) return platform::StoreResult();
        sitesChanged =
            base && siteListFingerprint(withPlainSlashes(store.string(keys::siteSettings).value_or(""))) != *base;
        containersChanged =
            containerBase &&
            containerListFingerprint(withPlainSlashes(store.string(keys::containerSettings).value_or(""))) != *containerBase;
        if (sitesChanged || containersChanged) return platform::StoreResult();
        return writeSaved(message, store);
    });
    if (!saved) return refuse("The settings could not be saved: " + saved.reason());
    if (refused) return refuse("The settings were not saved: " + *refused);
    if (sitesChanged || containersChanged) {
        Json changed = Json::object();
        if (sitesChanged) {
            log("The settings were not saved: the per-site list changed since the extension read it");
            changed["siteSettingsChanged"] = "true";
        }
        if (containersChanged) {
            log("The settings were not saved: the per-container list changed since the extension read it");
            changed["containerSettingsChanged"] = "true";
        }
        return replyWith(std::move(changed));
    }
    if (memberOf(message, "siteSettings")) siteList_ = {};
    logFailure("The settings could not be synchronized", defaults->synchronize());
    return {};
}

SafariWebExtensionHandler::Reply SafariWebExtensionHandler::reset() {
    log("Extension was just told to reset all rules");
    // What the reset removes can be put back (vesmara-cli backups restore).
    if (const auto backup = takeBackup(*defaults, BackupReason::reset); !backup.result)
        return refuse("The settings were not reset, since no backup could be made first: " + backup.result.reason());
    const auto removed = defaults->transaction([&](platform::KeyValueStore& store) {
        for (auto key : {keys::userAgent, keys::globalViewport, keys::siteSettings})
            if (auto done = store.remove(key); !done) return done;
        return store.setBool(true, keys::shouldExtensionUpdate);
    });
    if (!removed) return refuse("The settings could not be reset: " + removed.reason());
    siteList_ = {};
    return {};
}

std::uint64_t settingsStamp(const platform::KeyValueStore& store) {
    std::uint64_t stamp = 0;
    const auto mix = [&](std::uint64_t value) { stamp ^= value + 0x9e3779b97f4a7c15u + (stamp << 6) + (stamp >> 2); };
    store.readTogether([&] {
        for (auto key : {keys::userAgent, keys::globalViewport, keys::siteSettings, keys::extensionPresets,
                         keys::containerSettings}) {
            const auto value = store.string(key);
            mix(value ? std::hash<std::string>{}(*value) : 0x6e6f6e65u);
            mix(value ? 1 : 0);
        }
        mix(store.boolean(keys::autoRefreshEnabled) ? 2 : 3);
    });
    return stamp;
}

} // namespace vesmara
