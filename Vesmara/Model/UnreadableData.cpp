#include "UnreadableData.h"

#include "StoreKeys.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace vesmara {
namespace {

std::string utcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// "-<n>" after the first attempt. GCC 12 at -O3 takes "-" + std::string for
// an overlapping copy inside char_traits.h and warns with -Wrestrict: a
// false positive of that release (GCC bug 105651), silenced here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::string attemptSuffix(int attempt) { return attempt ? "-" + std::to_string(attempt) : std::string(); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace

KeptCopy keepUnreadableCopy(const platform::KeyValueStore& store, std::string_view key, std::string_view text) {
    const auto location = store.location();
    if (location.empty()) return {platform::StoreResult::failure("there is no folder to keep a copy of it in"), {}};
    const std::string base = std::string(key) + ".unreadable-" + utcStamp();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto path = location.parent_path() / (base + attemptSuffix(attempt) + ".json");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return {platform::StoreResult::failure("cannot keep a copy in " + path.string() + ": " + std::strerror(errno)),
                    {}};
        }
        bool written = true;
        for (std::string_view rest = text; written && !rest.empty();) {
            const ssize_t n = ::write(fd, rest.data(), rest.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) written = false;
            else rest.remove_prefix(static_cast<std::size_t>(n));
        }
        written = written && ::fsync(fd) == 0;
        ::close(fd);
        if (!written) {
            ::unlink(path.c_str());
            return {platform::StoreResult::failure("cannot keep a copy in " + path.string()), {}};
        }
        return {{}, path};
    }
    return {platform::StoreResult::failure("cannot find a free name for a copy beside the store"), {}};
}

StoredText readStoredText(const platform::KeyValueStore& store, std::string_view key) {
    auto stored = store.stored(key);
    if (!stored) return {};
    const bool foreign = stored->type != "string";
    return {std::move(stored->text), foreign};
}

std::string unreadableDataName(std::string_view key) {
    if (key == keys::siteSettings) return "your per-site list";
    if (key == keys::containerSettings) return "your per-container list";
    if (key == keys::customPresets) return "your custom presets";
    if (key == keys::hiddenBuiltInPresets) return "the list of hidden presets";
    if (key == keys::builtInPresetOverrides) return "your edits of built-in presets";
    if (key == keys::cachedUserAgentUpdates) return "the accepted preset updates";
    return "the stored \"" + std::string(key) + "\"";
}

} // namespace vesmara
