#include "Bundle.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace vesmara::platform {

struct Bundle::Tables {
    std::mutex mutex;
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> loaded;
};

Bundle::Bundle(std::string identifier, std::filesystem::path resourceDirectory)
    : identifier_(std::move(identifier)),
      resourceDirectory_(std::move(resourceDirectory)),
      tables_(std::make_unique<Tables>()) {}

Bundle::~Bundle() = default;
Bundle::Bundle(Bundle&&) noexcept = default;
Bundle& Bundle::operator=(Bundle&&) noexcept = default;

Bundle Bundle::forExecutable() { return Bundle(mainBundleIdentifier(), resourceDirectoryForExecutable()); }

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name, std::string_view extension) const {
    if (resourceDirectory_.empty()) return std::nullopt;
    std::string file(name);
    if (!extension.empty()) file.append(".").append(extension);
    auto path = resourceDirectory_ / file;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

std::string Bundle::localizedString(std::string_view key, std::string_view table) const {
    std::lock_guard lock(tables_->mutex);
    auto found = tables_->loaded.find(table);
    if (found == tables_->loaded.end()) {
        std::map<std::string, std::string, std::less<>> entries;
        if (auto path = pathForResource(table, "json")) {
            if (auto text = readFile(*path)) {
                auto json = nlohmann::json::parse(*text, nullptr, false);
                if (json.is_object())
                    for (const auto& [k, v] : json.items())
                        if (v.is_string()) entries.emplace(k, v.get<std::string>());
            }
        }
        found = tables_->loaded.emplace(std::string(table), std::move(entries)).first;
    }
    auto entry = found->second.find(key);
    return entry != found->second.end() ? entry->second : std::string(key);
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(buffer).str();
}

} // namespace vesmara::platform
