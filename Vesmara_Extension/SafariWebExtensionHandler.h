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
class SafariWebExtensionHandler final : public platform::ExtensionRequestHandling {
public:
    using LogSink = std::function<void(std::string_view quotedLine)>;

    // Opens the shared store from this executable's bundle identifier (the
    // process stops when it cannot) and logs to standard error.
    SafariWebExtensionHandler();

    // Uses the given store and log sink (each line arrives already quoted).
    SafariWebExtensionHandler(std::unique_ptr<platform::KeyValueStore> defaults, LogSink log);

    void beginRequestWithExtensionContext(platform::ExtensionContext& context) override;

private:
    void log(std::string_view text) const;
    void handle(std::string_view function, const nlohmann::json& message, platform::ExtensionItem& reply);

    std::unique_ptr<platform::KeyValueStore> defaults;
    LogSink log_;
};

} // namespace vesmara
