#pragma once

// Stored text that could not be read is never replaced unseen: before the
// first write that would replace it, a copy goes into a file beside the
// store, and the user is told where.

#include "Platform/KeyValueStore.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vesmara {

// A key that holds JSON text, as it is stored. A value of another type than
// "string" (written by a newer or another program) is not read, and counts
// as text that does not read: it is shown as nothing and kept before a
// change replaces it, never replaced unseen.
struct StoredText {
    // The stored text; for a value of another type, that value as text.
    // None when the key is absent.
    std::optional<std::string> text;
    // Stored with another type than "string": unreadable, whatever it holds.
    bool foreign = false;
};
StoredText readStoredText(const platform::KeyValueStore& store, std::string_view key);

struct KeptCopy {
    platform::StoreResult result;  // the reason when no copy could be made
    std::filesystem::path path;    // where the copy is, when made
};

// Writes `text` (the value as stored, whatever its type) to
// "<store folder>/<key>.unreadable-<UTC time>.json" (mode 0600, never over
// an existing file). Fails when the store has no folder or the file cannot
// be written: the caller must then not replace the value.
KeptCopy keepUnreadableCopy(const platform::KeyValueStore& store, std::string_view key, std::string_view text);

// How the command line names what a key holds when it could not be read
// ("your per-site list", "your custom presets", ...).
std::string unreadableDataName(std::string_view key);

} // namespace vesmara
