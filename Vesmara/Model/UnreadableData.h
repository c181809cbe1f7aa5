#pragma once

// Stored text that could not be read is never replaced unseen: before the
// first write that would replace it, a copy goes into a file beside the
// store, and the user is told where.

#include "Platform/KeyValueStore.h"

#include <filesystem>
#include <string_view>

namespace vesmara {

struct KeptCopy {
    platform::StoreResult result;  // the reason when no copy could be made
    std::filesystem::path path;    // where the copy is, when made
};

// Writes `text` to "<store folder>/<key>.unreadable-<UTC time>.json" (mode
// 0600, never over an existing file). Fails when the store has no folder
// or the file cannot be written: the caller must then not replace the text.
KeptCopy keepUnreadableCopy(const platform::KeyValueStore& store, std::string_view key, std::string_view text);

} // namespace vesmara
