#pragma once

// The HTTP stack (libcurl with its TLS, and the favicon finder built on it)
// as a module of its own, `vesmara-http.so`, which the app loads when its
// first request starts rather than at start-up. The module lies beside the
// program in the build tree and in the helpers' folder when installed (see
// helperProgramNear). The module is built by the same compiler from the same
// sources as its caller, so C++ types pass between them as they are.
//
// ModuleHttpClient and findFaviconInModule behave exactly as CurlHttpClient
// and FaviconFinder; when the module cannot be loaded, every request fails
// with HttpError::Kind::transport and no favicon is found.

#include "FaviconFinder.h"
#include "HttpClient.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace vesmara::platform {

// What the module hands out, from its one exported function
// (httpModuleEntryName, which returns a pointer to this table).
struct HttpModuleEntry {
    std::unique_ptr<HttpClient> (*makeClient)(const CurlHttpClientOptions& options);
    std::optional<Favicon> (*findFavicon)(const FaviconFinderOptions& options, const std::string& pageAddress,
                                          const FaviconValidator& accepts, std::stop_token stop);
};

inline constexpr const char* httpModuleFileName = "vesmara-http.so";
inline constexpr const char* httpModuleEntryName = "vesmara_http_module_entry";

// The module's table, loaded on the first call (from any thread; later calls
// return the same answer). Null when it cannot be loaded; `error` then says
// why.
const HttpModuleEntry* loadHttpModule(std::string* error = nullptr);

// A CurlHttpClient that lives in the module: loads it on its first request.
class ModuleHttpClient final : public HttpClient {
public:
    ModuleHttpClient();
    explicit ModuleHttpClient(CurlHttpClientOptions options);
    ~ModuleHttpClient() override;

    using HttpClient::get;
    HttpResult get(const std::string& url, const HttpRequestLimits& limits) const override;

private:
    const HttpClient* client() const;

    CurlHttpClientOptions options_;
    struct Loaded;
    std::unique_ptr<Loaded> loaded_;
};

// FaviconFinder(options).find(...) in the module, loaded on the first call.
std::optional<Favicon> findFaviconInModule(const FaviconFinderOptions& options, const std::string& pageAddress,
                                           const FaviconValidator& accepts, std::stop_token stop = {});

} // namespace vesmara::platform
