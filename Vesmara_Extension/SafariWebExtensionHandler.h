#pragma once

#include "Platform/ExtensionHost.h"
#include "Platform/KeyValueStore.h"
#include "Settings/SiteList.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
// Which version of a site list this is, as "siteSettingsHash" names it:
// siteListFingerprint (Settings/SiteList.h) of the text as the extension
// reads it. A "saveSettings" carrying "siteSettingsBase" is written only
// while the stored list still has that hash; otherwise it writes nothing and
// answers {"siteSettingsChanged": "true"}.
//
// A "saveSettings" whose site list breaks the list's rules (checkSiteList)
// leaves the list unsaved, as a user agent that is not one line is, and
// logs why; the other fields are saved.

class SafariWebExtensionHandler final : public platform::ExtensionRequestHandling {
public:
    using LogSink = std::function<void(std::string_view quotedLine)>;

    // Uses the given store (the host's main opens it from the host's bundle
    // identifier) and log sink (each line arrives already quoted). A change
    // the store refuses is still answered as usual, and logged with the
    // store's reason. A log line longer than a few kilobytes is cut, with
    // the length of the whole text noted.
    // `served`, when given, runs after each request that named a function,
    // once its reply is on its way (the host's main notes the check-in
    // there).
    SafariWebExtensionHandler(std::unique_ptr<platform::KeyValueStore> defaults, LogSink log,
                              std::function<void()> served = {});

    void beginRequestWithExtensionContext(platform::ExtensionContext& context) override;

private:
    void log(std::string_view text) const;
    void handle(std::string_view function, const nlohmann::json& message, platform::ExtensionItem& reply);
    void logFailure(std::string_view what, const platform::StoreResult& result) const;

    // The site list cut into parts, kept for the questions that follow while
    // the stored text stays the same (a list of many megabytes is not cut
    // again for every part).
    struct SiteListParts {
        std::string stored;                                    // as in the store
        std::string text;                                      // as the extension reads it
        std::vector<std::pair<std::size_t, std::size_t>> cuts;  // each part's offset and length
        std::string hash;
    };
    const SiteListParts& siteListParts(std::string stored);

    std::unique_ptr<platform::KeyValueStore> defaults;
    LogSink log_;
    std::function<void()> served_;
    SiteListParts parts_;
};

} // namespace vesmara
