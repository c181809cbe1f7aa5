// The version sources' replies on any bytes: the Chrome versions file, an
// Edge release-notes page and an App Store lookup reply. Whatever a reader
// accepts must be a version as the sources may give one: it goes into user
// agents, and from there into request headers.

#include "Updates/VersionSources.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesmara::updates;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto versions = decodeChromeVersions(text); versions.ok())
        for (const auto& [platform, entry] : versions.value()) require(isVersionText(entry.version));

    if (const auto reply = decodeLookupResponse(text); reply.ok())
        for (const auto& result : reply.value().results) require(isVersionText(result.version));

    // The version rule takes any text, and what it shows of one is short
    // and plain.
    (void)versionFormFault(text);
    require(shownVersion(text).find_first_of("<>&\"\r\n") == std::string::npos);

    // A page is searched only once it passed the UTF-8 check.
    if (isValidUtf8(text))
        if (const auto version = findStableEdgeVersion(text))
            require(!version->empty() && version->find_first_not_of("0123456789.") == std::string::npos);
    if (isValidUtf8(text)) {
        const auto versions = findEdgePageVersions(text);
        for (const auto* version : {&versions.stable, &versions.android, &versions.iOS})
            if (*version)
                require(!(*version)->empty() && (*version)->find_first_not_of("0123456789.") == std::string::npos);
    }
    return 0;
}
