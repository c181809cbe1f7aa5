// The one function the HTTP module exports (see HttpModule.h).

#include "HttpModule.h"

namespace {

using namespace vesmara::platform;

std::unique_ptr<HttpClient> makeClient(const CurlHttpClientOptions& options) {
    return std::make_unique<CurlHttpClient>(options);
}

std::optional<Favicon> findFavicon(const FaviconFinderOptions& options, const std::string& pageAddress,
                                   const FaviconValidator& accepts, std::stop_token stop) {
    return FaviconFinder(options).find(pageAddress, accepts, std::move(stop));
}

constexpr HttpModuleEntry entry{&makeClient, &findFavicon};

} // namespace

extern "C" __attribute__((visibility("default"))) const HttpModuleEntry* vesmara_http_module_entry() { return &entry; }
