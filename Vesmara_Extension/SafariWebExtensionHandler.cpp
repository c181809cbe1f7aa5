#include "SafariWebExtensionHandler.h"

#include "Model/SharedDefaults.h"
#include "Model/StoreKeys.h"
#include "Platform/Bundle.h"

#include <cstdio>

namespace vesmara {
namespace {

using nlohmann::json;

// The message must be an object whose members are all strings.
const json* messageMap(const platform::ExtensionItem& item) {
    const auto& userInfo = item.userInfo();
    if (!userInfo || !userInfo->is_object()) return nullptr;
    auto message = userInfo->find(platform::extensionMessageKey);
    if (message == userInfo->end() || !message->is_object()) return nullptr;
    for (const auto& member : *message)
        if (!member.is_string()) return nullptr;
    return &*message;
}

std::string withoutBackslashes(std::string text) {
    std::erase(text, '\\');
    return text;
}

} // namespace

SafariWebExtensionHandler::SafariWebExtensionHandler()
    : SafariWebExtensionHandler(SharedDefaults::openForExtension(platform::mainBundleIdentifier()),
                                [](std::string_view line) { std::fwrite(line.data(), 1, line.size(), stderr); }) {}

SafariWebExtensionHandler::SafariWebExtensionHandler(std::unique_ptr<platform::KeyValueStore> store, LogSink log)
    : defaults(std::move(store)), log_(std::move(log)) {}

void SafariWebExtensionHandler::log(std::string_view text) const {
    if (log_) log_(platform::quotedLogLine(text));
}

void SafariWebExtensionHandler::beginRequestWithExtensionContext(platform::ExtensionContext& context) {
    platform::ExtensionItem reply;
    const auto& items = context.inputItems();
    if (!items.empty()) {
        if (const json* message = messageMap(items.front())) {
            if (auto function = message->find("function"); function != message->end())
                handle(function->get_ref<const std::string&>(), *message, reply);
        }
    }
    log("Extension is going to be told:\n" + reply.description());
    context.completeRequestReturningItems({std::move(reply)});
}

void SafariWebExtensionHandler::handle(std::string_view function, const json& message,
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
        json settings = json::object();
        if (auto userAgent = defaults->string(keys::userAgent)) settings["userAgent"] = *userAgent;
        if (auto viewport = defaults->string(keys::globalViewport)) settings["globalViewport"] = *viewport;
        // The stored list escapes every slash; the script wants it plain.
        if (auto sites = defaults->string(keys::siteSettings)) settings["siteSettings"] = withoutBackslashes(*sites);
        settings["autoRefreshEnabled"] = defaults->boolean(keys::autoRefreshEnabled) ? "true" : "false";
        reply.setUserInfo({{"message", settings}});
    } else if (function == "getPresets") {
        log("Extension just asked native app for presets");
        json presets = json::object();
        if (auto text = defaults->string(keys::extensionPresets)) presets["presets"] = *text;
        reply.setUserInfo({{"message", presets}});
    } else if (function == "saveSettings") {
        log("Extension just asked native app to save settings");
        if (auto* value = member("userAgent")) defaults->setString(*value, keys::userAgent);
        if (auto* value = member("globalViewport")) defaults->setString(*value, keys::globalViewport);
        if (auto* value = member("siteSettings")) defaults->setString(*value, keys::siteSettings);
        defaults->synchronize();
    } else if (function == "hasExtensionUpdated") {
        log("Extension just told native app it was updated");
        defaults->setBool(false, keys::shouldExtensionUpdate);
    } else if (function == "forceExtensionReset") {
        log("Extension was just told to reset all rules");
        defaults->remove(keys::userAgent);
        defaults->remove(keys::globalViewport);
        defaults->remove(keys::siteSettings);
    }
}

} // namespace vesmara
