#include "KitBundle.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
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

std::vector<std::filesystem::path> kitBundleCandidates() {
    std::vector<std::filesystem::path> candidates;
    candidates.push_back(vesmara::platform::Bundle::main().resourceDirectory());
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

void kitBundleMissing() {
    std::fprintf(stderr, "Fatal error: unable to find bundle named %.*s\n", static_cast<int>(kitBundleName.size()),
                 kitBundleName.data());
    std::fflush(stderr);
    std::abort();
}

const vesmara::platform::Bundle& kitBundle() {
    static const vesmara::platform::Bundle bundle = [] {
        auto found = findKitBundle(kitBundleCandidates());
        if (!found) kitBundleMissing();
        return std::move(*found);
    }();
    return bundle;
}

} // namespace brevant
