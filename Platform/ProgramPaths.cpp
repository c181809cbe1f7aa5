// Where the programs find each other and their resources, from the folder
// of the running executable; apart from the bundle itself so that a program
// (or module loader) may ask without a bundle identifier.

#include "Bundle.h"

#include <cstdlib>

namespace vesmara::platform {

std::filesystem::path executableDirectory() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

// Where an install puts things, relative to each other (see
// Platform/CMakeLists.txt); the build tree keeps bin and share/vesmara.
#ifndef VESMARA_HELPERS_FROM_BIN
#define VESMARA_HELPERS_FROM_BIN "../libexec/vesmara"
#endif
#ifndef VESMARA_RESOURCES_FROM_HELPERS
#define VESMARA_RESOURCES_FROM_HELPERS "../../share/vesmara"
#endif

std::filesystem::path resourceDirectoryForExecutable() {
    if (const char* dir = std::getenv("VESMARA_RESOURCE_DIR"); dir && *dir) return dir;
    auto exeDir = executableDirectory();
    if (exeDir.empty()) return {};
    return resourceDirectoryNear(exeDir);
}

std::filesystem::path resourceDirectoryNear(const std::filesystem::path& programDirectory) {
    const auto beside = (programDirectory / ".." / "share" / "vesmara").lexically_normal();
    const auto fromHelpers = (programDirectory / VESMARA_RESOURCES_FROM_HELPERS).lexically_normal();
    std::error_code ec;
    if (!std::filesystem::is_directory(beside, ec) && std::filesystem::is_directory(fromHelpers, ec))
        return fromHelpers;
    return beside;
}

std::filesystem::path helperProgramNear(const std::filesystem::path& programDirectory, std::string_view name) {
    const auto beside = programDirectory / name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(beside, ec)) return beside;
    return (programDirectory / VESMARA_HELPERS_FROM_BIN / name).lexically_normal();
}

} // namespace vesmara::platform
