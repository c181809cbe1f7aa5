#pragma once

#include "Platform/ExtensionHost.h"
#include "Platform/KeyValueStore.h"

#include <functional>
#include <memory>
#include <string_view>

namespace vesmara {

// Answers the browser extension's messages from the shared settings store.
// Each request is handled completely, and answered exactly once, inside
// beginRequestWithExtensionContext.
//
// A "getSettings" reply that would be larger than the browser takes from a
// host (NativeMessagingLimits::maxOutgoingMessage) carries, instead of
// "siteSettings", "siteSettingsParts" (how many) and "siteSettingsHash"
// (which version of the list). {"function": "getSettingsPart", "index": "i"}
// then answers part i ("siteSettingsPart", at most about 900 kB) with the
// count and hash of the list as it is at that moment; the parts joined in
// order are the text "siteSettings" would have been.
class SafariWebExtensionHandler final : public platform::ExtensionRequestHandling {
public:
    using LogSink = std::function<void(std::string_view quotedLine)>;

    // Uses the given store (the host's main opens it from the host's bundle
    // identifier) and log sink (each line arrives already quoted). A change
    // the store refuses is still answered as usual, and logged with the
    // store's reason.
    SafariWebExtensionHandler(std::unique_ptr<platform::KeyValueStore> defaults, LogSink log);

    void beginRequestWithExtensionContext(platform::ExtensionContext& context) override;

private:
    void log(std::string_view text) const;
    void handle(std::string_view function, const nlohmann::json& message, platform::ExtensionItem& reply);
    void logFailure(std::string_view what, const platform::StoreResult& result) const;

    std::unique_ptr<platform::KeyValueStore> defaults;
    LogSink log_;
};

} // namespace vesmara
