#include "KitBundle.h"

#include <dlfcn.h>

#include <string>

namespace brevant {

namespace {

// Folder of the executable or shared library that holds this code.
std::filesystem::path codeBinaryDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&kitBundleCandidates), &info) != 0 && info.dli_fname) {
        std::filesystem::path binary(info.dli_fname);
        if (binary.is_absolute()) return binary.parent_path();
    }
    // The main program reports the name it was started by; use its real path.
    return vesmara::platform::executableDirectory();
}

} // namespace

std::vector<std::filesystem::path> kitBundleCandidates(const std::filesystem::path& mainResourceDirectory) {
    std::vector<std::filesystem::path> candidates;
    candidates.push_back(mainResourceDirectory);
    if (auto codeDir = codeBinaryDirectory(); !codeDir.empty())
        candidates.push_back((codeDir.parent_path() / "share" / "vesmara").lexically_normal());
    candidates.push_back(vesmara::platform::executableDirectory());
    return candidates;
}

std::optional<vesmara::platform::Bundle> findKitBundle(const std::vector<std::filesystem::path>& candidates) {
    const std::string folder = std::string(kitBundleName) + ".bundle";
    for (const auto& candidate : candidates) {
        std::error_code ec;
        if (candidate.empty() || !std::filesystem::is_directory(candidate, ec)) continue;
        const auto bundlePath = candidate / folder;
        if (std::filesystem::is_directory(bundlePath, ec))
            return vesmara::platform::Bundle(std::string(kitBundleName), bundlePath);
    }
    return std::nullopt;
}

std::string kitBundleMissingMessage() {
    return "Fatal error: unable to find bundle named " + std::string(kitBundleName);
}

} // namespace brevant
