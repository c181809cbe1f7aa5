// A site's page and web-app manifest on any bytes: the reader of the
// document's head (declared icons, manifest, base address) and of the
// manifest's icon list.

#include "Platform/FaviconFinder.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto page = vesmara::platform::readFaviconDeclarations(text);
    static_cast<void>(page);
    const auto icons = vesmara::platform::readManifestIconReferences(text);
    static_cast<void>(icons);
    return 0;
}
