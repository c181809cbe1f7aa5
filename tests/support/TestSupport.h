#pragma once

#include "Platform/KeyValueStore.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesmara::test {

// A fresh directory under the system's temporary folder, removed when the
// object goes away.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Points XDG_CONFIG_HOME at a temporary directory for the life of the
// object, so every suite opened meanwhile is fresh and private to the test.
class ScopedSettingsRoot {
public:
    ScopedSettingsRoot();
    ~ScopedSettingsRoot();
    ScopedSettingsRoot(const ScopedSettingsRoot&) = delete;
    ScopedSettingsRoot& operator=(const ScopedSettingsRoot&) = delete;

    const std::filesystem::path& path() const { return dir_.path(); }

private:
    TemporaryDirectory dir_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// A store in a fresh temporary database (fails the test if it cannot open).
std::unique_ptr<platform::KeyValueStore> openTemporaryStore(const std::filesystem::path& directory,
                                                            const std::string& name = "defaults.sqlite3");

// A store that passes everything on to another and notes the changes made
// through it, transactions included: the keys in order (`written`), how
// often each (`writes`) and the transactions asked (`transactions`). With
// `withoutFolder` set it names no location (a store without backups).
class RecordingStore final : public platform::KeyValueStore {
public:
    explicit RecordingStore(platform::KeyValueStore& inner) : inner_(inner) {}
    explicit RecordingStore(std::unique_ptr<platform::KeyValueStore> owned) : owned_(std::move(owned)), inner_(*owned_) {}

    std::vector<std::string> written;
    std::map<std::string, int> writes;
    int transactions = 0;
    bool withoutFolder = false;

    std::optional<platform::StoredValue> stored(std::string_view key) const override { return inner_.stored(key); }
    std::optional<std::string> string(std::string_view key) const override { return inner_.string(key); }
    std::optional<std::vector<std::string>> stringArray(std::string_view key) const override {
        return inner_.stringArray(key);
    }
    bool boolean(std::string_view key) const override { return inner_.boolean(key); }
    std::int64_t integer(std::string_view key) const override { return inner_.integer(key); }
    std::optional<Date> date(std::string_view key) const override { return inner_.date(key); }
    platform::StoreResult setString(std::string_view value, std::string_view key) override {
        return note(key, inner_.setString(value, key));
    }
    platform::StoreResult setStringArray(const std::vector<std::string>& value, std::string_view key) override {
        return note(key, inner_.setStringArray(value, key));
    }
    platform::StoreResult setBool(bool value, std::string_view key) override { return note(key, inner_.setBool(value, key)); }
    platform::StoreResult setInteger(std::int64_t value, std::string_view key) override {
        return note(key, inner_.setInteger(value, key));
    }
    platform::StoreResult setDate(Date value, std::string_view key) override { return note(key, inner_.setDate(value, key)); }
    platform::StoreResult remove(std::string_view key) override { return note(key, inner_.remove(key)); }
    platform::StoreResult restore(std::string_view key, const platform::StoredValue& value) override {
        return note(key, inner_.restore(key, value));
    }
    platform::StoreResult synchronize() override { return inner_.synchronize(); }
    platform::StoreResult transaction(const Change& change) override {
        ++transactions;
        return inner_.transaction([&](platform::KeyValueStore&) { return change(*this); });
    }
    void readTogether(const std::function<void()>& reads) const override { inner_.readTogether(reads); }
    std::filesystem::path location() const override { return withoutFolder ? std::filesystem::path() : inner_.location(); }

private:
    platform::StoreResult note(std::string_view key, platform::StoreResult result) {
        written.emplace_back(key);
        ++writes[std::string(key)];
        return result;
    }
    std::unique_ptr<platform::KeyValueStore> owned_;
    platform::KeyValueStore& inner_;
};

// A store that reads through to another and, while `refusing` is set,
// refuses every change (and every transaction) with `reason`, as a full
// disk or a locked database would. `changesAsked` counts every change and
// transaction asked of it, refused or not (the changes made inside a
// transaction included).
class RefusingStore final : public platform::KeyValueStore {
public:
    explicit RefusingStore(platform::KeyValueStore& inner, std::string reason = "disk I/O error")
        : inner_(inner), reason_(std::move(reason)) {}

    bool refusing = true;
    int changesAsked = 0;

    std::optional<platform::StoredValue> stored(std::string_view key) const override { return inner_.stored(key); }
    std::optional<std::string> string(std::string_view key) const override { return inner_.string(key); }
    std::optional<std::vector<std::string>> stringArray(std::string_view key) const override {
        return inner_.stringArray(key);
    }
    bool boolean(std::string_view key) const override { return inner_.boolean(key); }
    std::int64_t integer(std::string_view key) const override { return inner_.integer(key); }
    std::optional<Date> date(std::string_view key) const override { return inner_.date(key); }

    platform::StoreResult setString(std::string_view value, std::string_view key) override {
        ++changesAsked;
        return refusing ? refused() : inner_.setString(value, key);
    }
    platform::StoreResult setStringArray(const std::vector<std::string>& value, std::string_view key) override {
        ++changesAsked;
        return refusing ? refused() : inner_.setStringArray(value, key);
    }
    platform::StoreResult setBool(bool value, std::string_view key) override {
        ++changesAsked;
        return refusing ? refused() : inner_.setBool(value, key);
    }
    platform::StoreResult setInteger(std::int64_t value, std::string_view key) override {
        ++changesAsked;
        return refusing ? refused() : inner_.setInteger(value, key);
    }
    platform::StoreResult setDate(Date value, std::string_view key) override {
        ++changesAsked;
        return refusing ? refused() : inner_.setDate(value, key);
    }
    platform::StoreResult remove(std::string_view key) override {
        ++changesAsked;
        return refusing ? refused() : inner_.remove(key);
    }
    platform::StoreResult synchronize() override {
        ++changesAsked;
        return refusing ? refused() : inner_.synchronize();
    }
    platform::StoreResult transaction(const Change& change) override {
        ++changesAsked;
        if (refusing) return refused();
        return inner_.transaction([&](platform::KeyValueStore&) { return change(*this); });
    }
    void readTogether(const std::function<void()>& reads) const override { inner_.readTogether(reads); }
    std::filesystem::path location() const override { return inner_.location(); }

private:
    platform::StoreResult refused() const { return platform::StoreResult::failure(reason_); }

    platform::KeyValueStore& inner_;
    std::string reason_;
};

// Path of a file under tests/data.
std::filesystem::path testData(const std::string& relative);

// Path of a built executable (<build>/bin/<name>).
std::filesystem::path builtExecutable(const std::string& name);

// Reads a whole file (empty when it cannot be read).
std::string readFile(const std::filesystem::path& path);

// Writes text to a file, creating parent directories.
void writeFile(const std::filesystem::path& path, const std::string& text);

// Writes one row of a store's table as another program may have: `type` and
// `value` are SQL expressions ("'array'", "7", "x'00ff'", "NULL"). Fails the
// test when the row cannot be written.
void writeForeignRow(const std::filesystem::path& databaseFile, const std::string& key, const std::string& type,
                     const std::string& value);

// A folder seen as a read-only file system by a child process: called in
// the child after fork, enter() gives the child a mount namespace of its
// own (and, for a user other than root, a user namespace first, where it
// is root) in which the folder is mounted over itself read-only. Nothing
// outside the child changes. Everything it needs is made by the
// constructor, before the fork.
class ReadOnlyView {
public:
    explicit ReadOnlyView(const std::filesystem::path& folder);

    // False when this system gives no such view (no namespaces allowed).
    bool enter() const;

    // The exit status a child gives when enter() failed.
    static constexpr int unavailable = 125;

private:
    std::string folder_;
    std::string uidMap_;
    std::string gidMap_;
    bool asRoot_;
    unsigned long remountFlags_ = 0;
};

} // namespace vesmara::test

namespace vesmara::test {

// Result of running a program to completion.
struct ProcessResult {
    int exitStatus = -1;  // -1 when it did not exit normally
    std::string standardOutput;
    std::string standardError;
};

// Runs a program with the given bytes on standard input and extra
// environment entries ("NAME=value"), and collects its output.
// `inChild`, when given, runs in the child before the program starts (only
// async-signal-safe calls there); when it returns false the program is not
// started and the child exits with ReadOnlyView::unavailable. Timers set
// there with alarm() go on in the program.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input,
                         const std::vector<std::string>& environment = {},
                         const std::function<bool()>& inChild = {});

// One native-messaging frame: 32-bit native-order length, then the bytes.
std::string frame(const std::string& body);

// Splits a byte stream into frame bodies; fails the test on a broken frame.
std::vector<std::string> unframe(const std::string& stream);

} // namespace vesmara::test
