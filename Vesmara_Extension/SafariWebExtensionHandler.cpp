#include "SafariWebExtensionHandler.h"

#include "Model/JsonCoding.h"
#include "Model/StoreKeys.h"
#include "Model/UserAgentText.h"

#include <optional>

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
// user agent that is not one line of text), or nothing when it is fine. A
// site list that is no list of site settings is stored as received.
std::optional<std::string> refusal(std::string_view field, const std::string& value) {
    if (field == "userAgent") {
        if (isOneLineText(value)) return std::nullopt;
        return "the user agent holds " + std::string(controlCharacterName(value));
    }
    if (field == "siteSettings") {
        if (auto sites = vesmara::json::decodeSiteSettings(value)) {
            for (const auto& site : *sites)
                if (!isOneLineText(site.userAgent))
                    return "the user agent for " + site.domain + " holds " +
                           std::string(controlCharacterName(site.userAgent));
        }
    }
    return std::nullopt;
}

} // namespace

SafariWebExtensionHandler::SafariWebExtensionHandler(std::unique_ptr<platform::KeyValueStore> store, LogSink log)
    : defaults(std::move(store)), log_(std::move(log)) {}

void SafariWebExtensionHandler::log(std::string_view text) const {
    if (log_) log_(platform::quotedLogLine(text));
}

void SafariWebExtensionHandler::logFailure(std::string_view what, const platform::StoreResult& result) const {
    if (!result) log(std::string(what) + ": " + result.reason());
}

void SafariWebExtensionHandler::beginRequestWithExtensionContext(platform::ExtensionContext& context) {
    platform::ExtensionItem reply;
    const auto& items = context.inputItems();
    if (!items.empty()) {
        if (const Json* message = messageMap(items.front())) {
            if (auto function = message->find("function"); function != message->end())
                handle(function->get_ref<const std::string&>(), *message, reply);
        }
    }
    log("Extension is going to be told:\n" + reply.description());
    context.completeRequestReturningItems({std::move(reply)});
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
        if (auto userAgent = defaults->string(keys::userAgent)) settings["userAgent"] = *userAgent;
        if (auto viewport = defaults->string(keys::globalViewport)) settings["globalViewport"] = *viewport;
        if (auto sites = defaults->string(keys::siteSettings)) settings["siteSettings"] = withPlainSlashes(*sites);
        settings["autoRefreshEnabled"] = defaults->boolean(keys::autoRefreshEnabled) ? "true" : "false";
        reply.setUserInfo({{"message", settings}});
    } else if (function == "getPresets") {
        log("Extension just asked native app for presets");
        Json presets = Json::object();
        if (auto text = defaults->string(keys::extensionPresets)) presets["presets"] = *text;
        reply.setUserInfo({{"message", presets}});
    } else if (function == "saveSettings") {
        log("Extension just asked native app to save settings");
        // The three go in together: a settings change is never half saved.
        logFailure("The settings could not be saved", defaults->transaction([&](platform::KeyValueStore& store) {
            const std::pair<const char*, std::string_view> fields[] = {
                {"userAgent", keys::userAgent}, {"globalViewport", keys::globalViewport}, {"siteSettings", keys::siteSettings}};
            for (const auto& [name, key] : fields) {
                auto* value = member(name);
                if (!value) continue;
                // A value that would break the browser's rules is left out;
                // the others are saved.
                if (auto why = refusal(name, *value)) {
                    log(std::string("The ") + name + " setting was not saved: " + *why);
                    continue;
                }
                if (auto written = store.setString(*value, key); !written) return written;
            }
            return platform::StoreResult();
        }));
        logFailure("The settings could not be synchronized", defaults->synchronize());
    } else if (function == "hasExtensionUpdated") {
        log("Extension just told native app it was updated");
        logFailure("The update flag could not be lowered", defaults->setBool(false, keys::shouldExtensionUpdate));
    } else if (function == "forceExtensionReset") {
        log("Extension was just told to reset all rules");
        logFailure("The settings could not be reset", defaults->transaction([&](platform::KeyValueStore& store) {
            for (auto key : {keys::userAgent, keys::globalViewport, keys::siteSettings})
                if (auto removed = store.remove(key); !removed) return removed;
            return platform::StoreResult();
        }));
    }
}

} // namespace vesmara
