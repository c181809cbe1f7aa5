#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmara::platform {

// A typed key-value settings store. Reads of an absent key, or of a key that
// holds a value of another type, give "nothing" (or false / 0). Every single
// operation is atomic and may be called from any thread.
class KeyValueStore {
public:
    using Date = std::chrono::system_clock::time_point;

    virtual ~KeyValueStore() = default;

    virtual std::optional<std::string> string(std::string_view key) const = 0;
    virtual std::optional<std::vector<std::string>> stringArray(std::string_view key) const = 0;
    virtual bool boolean(std::string_view key) const = 0;
    virtual std::int64_t integer(std::string_view key) const = 0;
    virtual std::optional<Date> date(std::string_view key) const = 0;

    virtual void setString(std::string_view value, std::string_view key) = 0;
    virtual void setStringArray(const std::vector<std::string>& value, std::string_view key) = 0;
    virtual void setBool(bool value, std::string_view key) = 0;
    virtual void setInteger(std::int64_t value, std::string_view key) = 0;
    virtual void setDate(Date value, std::string_view key) = 0;
    virtual void remove(std::string_view key) = 0;

    // Makes everything written so far durable on disk.
    virtual void synchronize() = 0;
};

// Result of opening a store: the store, or a message saying why it failed.
struct OpenedStore {
    std::unique_ptr<KeyValueStore> store;
    std::string error;
};

// The directory that holds every suite:
// ${XDG_CONFIG_HOME:-$HOME/.config}. Empty when neither is set.
std::filesystem::path settingsRoot();

// The database file of a suite: <settingsRoot>/<suite>/defaults.sqlite3.
std::filesystem::path suiteDatabasePath(std::string_view suiteName);

// Opens (creating when needed) the SQLite store of a suite. The suite
// directory is created with mode 0700 and the database file with 0600.
OpenedStore openSuite(std::string_view suiteName);

// Opens (creating when needed) a store at an explicit database path.
OpenedStore openStoreAt(const std::filesystem::path& databaseFile);

} // namespace vesmara::platform
