#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vesmara::platform {

// A bundle: an identifier plus a folder of resources (data files, string
// tables, images). String tables are JSON objects of key to text stored as
// <resources>/<table>.json.
class Bundle {
public:
    Bundle(std::string identifier, std::filesystem::path resourceDirectory);
    ~Bundle();
    Bundle(Bundle&&) noexcept;
    Bundle& operator=(Bundle&&) noexcept;

    // The bundle of the running executable: the identifier it was built with
    // and its resource folder (see resourceDirectoryForExecutable). Each
    // program makes it once, in its main, and hands it on.
    static Bundle forExecutable();

    const std::string& identifier() const { return identifier_; }
    const std::filesystem::path& resourceDirectory() const { return resourceDirectory_; }

    // Path of <name>.<extension> in the resource folder, if that file exists.
    std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view extension) const;

    // Text of a key in a string table; the key itself when the table or the
    // entry is missing.
    std::string localizedString(std::string_view key, std::string_view table = "Localizable") const;

private:
    struct Tables;
    std::string identifier_;
    std::filesystem::path resourceDirectory_;
    std::unique_ptr<Tables> tables_;
};

// The identifier compiled into the running executable (see BundleId.cpp).
const char* mainBundleIdentifier();

// Folder of the running executable.
std::filesystem::path executableDirectory();

// Resource folder of the running executable: $VESMARA_RESOURCE_DIR when set,
// else the one resourceDirectoryNear finds for its folder.
std::filesystem::path resourceDirectoryForExecutable();

// The resource folder of a program in this folder: <folder>/../share/vesmara
// for the programs in bin (the same layout in the build tree and in an
// install tree), or, where that does not exist, the one an install tree has
// for its helper programs in <prefix>/libexec/vesmara (../../share/vesmara).
// The first of them when neither exists.
std::filesystem::path resourceDirectoryNear(const std::filesystem::path& programDirectory);

// Path of one of our helper programs (vesmara-extension) as seen from the
// programs in this folder: beside them in the build tree, or in the install
// tree's <prefix>/libexec/vesmara. The install-tree path when neither exists.
std::filesystem::path helperProgramNear(const std::filesystem::path& programDirectory, std::string_view name);

// Reads a whole file; nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

} // namespace vesmara::platform
