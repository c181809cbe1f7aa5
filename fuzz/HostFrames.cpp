// The native host's input as the browser could send it: frame lengths and
// the messages inside them, read by the frame reader and answered by the
// handler from a real store (in a temporary folder, emptied of what the
// messages may write before each input, so that each input runs alike).

#include "Model/StoreKeys.h"
#include "NativeMessagingHost.h"
#include "Platform/KeyValueStore.h"
#include "SafariWebExtensionHandler.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using vesmara::platform::KeyValueStore;
using vesmara::platform::StoreResult;

// The handler owns its store; this one lends the fuzzer's for one input.
class LentStore final : public KeyValueStore {
public:
    explicit LentStore(KeyValueStore& inner) : inner_(inner) {}
    std::optional<vesmara::platform::StoredValue> stored(std::string_view key) const override {
        return inner_.stored(key);
    }
    std::optional<std::string> string(std::string_view key) const override { return inner_.string(key); }
    std::optional<std::vector<std::string>> stringArray(std::string_view key) const override {
        return inner_.stringArray(key);
    }
    bool boolean(std::string_view key) const override { return inner_.boolean(key); }
    std::int64_t integer(std::string_view key) const override { return inner_.integer(key); }
    std::optional<Date> date(std::string_view key) const override { return inner_.date(key); }
    StoreResult setString(std::string_view value, std::string_view key) override { return inner_.setString(value, key); }
    StoreResult setStringArray(const std::vector<std::string>& value, std::string_view key) override {
        return inner_.setStringArray(value, key);
    }
    StoreResult setBool(bool value, std::string_view key) override { return inner_.setBool(value, key); }
    StoreResult setInteger(std::int64_t value, std::string_view key) override { return inner_.setInteger(value, key); }
    StoreResult setDate(Date value, std::string_view key) override { return inner_.setDate(value, key); }
    StoreResult remove(std::string_view key) override { return inner_.remove(key); }
    StoreResult synchronize() override { return inner_.synchronize(); }
    StoreResult transaction(const Change& change) override { return inner_.transaction(change); }

private:
    KeyValueStore& inner_;
};

KeyValueStore& fuzzStore() {
    static std::unique_ptr<KeyValueStore> store = [] {
        std::string folder = (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/vesmara-fuzz-XXXXXX");
        if (!::mkdtemp(folder.data())) std::abort();
        auto opened = vesmara::platform::openStoreAt(std::filesystem::path(folder) / "defaults.sqlite3");
        if (!opened.store) std::abort();
        return std::move(opened.store);
    }();
    return *store;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    KeyValueStore& store = fuzzStore();
    for (auto key : {vesmara::keys::userAgent, vesmara::keys::globalViewport, vesmara::keys::siteSettings,
                     vesmara::keys::shouldExtensionUpdate})
        if (!store.remove(key)) std::abort();

    const int input = ::memfd_create("frames", MFD_CLOEXEC);
    if (input < 0 || !vesmara::writeAll(input, {reinterpret_cast<const char*>(data), size}) ||
        ::lseek(input, 0, SEEK_SET) != 0)
        std::abort();
    vesmara::NativeMessagingLimits limits;
    limits.maxIncomingMessage = 1u << 20;  // larger lengths are refused alike, and cost only time
    vesmara::runNativeMessagingHost(input, sink, sink, [&] {
        return std::make_unique<vesmara::SafariWebExtensionHandler>(std::make_unique<LentStore>(store),
                                                                   [](std::string_view) {});
    }, limits);
    ::close(input);
    return 0;
}
