#include "HttpModule.h"

#include "Bundle.h"

#include <dlfcn.h>

#include <mutex>

namespace vesmara::platform {
namespace {

struct LoadedModule {
    const HttpModuleEntry* entry = nullptr;
    std::string error;
};

LoadedModule load() {
    const auto directory = executableDirectory();
    if (directory.empty()) return {nullptr, "the program's folder is unknown"};
    const auto path = helperProgramNear(directory, httpModuleFileName);
    // Never closed: clients and lookups from it may live until the end.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        return {nullptr, why ? why : "cannot load " + path.string()};
    }
    using EntryFunction = const HttpModuleEntry* (*)();
    auto* function = reinterpret_cast<EntryFunction>(::dlsym(handle, httpModuleEntryName));
    if (!function) return {nullptr, path.string() + " has no " + httpModuleEntryName};
    return {function(), {}};
}

HttpError unavailable(const std::string& error) {
    return HttpError{HttpError::Kind::transport, "the HTTP module is not available: " + error, 0};
}

} // namespace

const HttpModuleEntry* loadHttpModule(std::string* error) {
    static const LoadedModule module = load();
    if (error) *error = module.error;
    return module.entry;
}

struct ModuleHttpClient::Loaded {
    std::once_flag once;
    std::unique_ptr<HttpClient> client;
    std::string error;
};

ModuleHttpClient::ModuleHttpClient() : ModuleHttpClient(CurlHttpClientOptions{}) {}

ModuleHttpClient::ModuleHttpClient(CurlHttpClientOptions options)
    : options_(std::move(options)), loaded_(std::make_unique<Loaded>()) {}

ModuleHttpClient::~ModuleHttpClient() = default;

const HttpClient* ModuleHttpClient::client() const {
    std::call_once(loaded_->once, [this] {
        if (const auto* entry = loadHttpModule(&loaded_->error)) loaded_->client = entry->makeClient(options_);
    });
    return loaded_->client.get();
}

HttpResult ModuleHttpClient::get(const std::string& url, const HttpRequestLimits& limits) const {
    if (const auto* http = client()) return http->get(url, limits);
    return unavailable(loaded_->error);
}

std::optional<Favicon> findFaviconInModule(const FaviconFinderOptions& options, const std::string& pageAddress,
                                           const FaviconValidator& accepts, std::stop_token stop) {
    const auto* entry = loadHttpModule();
    if (!entry) return std::nullopt;
    return entry->findFavicon(options, pageAddress, accepts, std::move(stop));
}

} // namespace vesmara::platform
