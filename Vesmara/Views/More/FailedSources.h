#pragma once

#include <string>
#include <vector>

namespace vesmara {

// The sources the last version check could not read, as the More screen
// names them in one line: the updater's names joined by ", ", except that
// the App Store is named once, where its first lookup stands: "App Store"
// when none of its lookups answered, otherwise "App Store (<apps>)" with
// the apps it had no answer for. The empty text when every source answered.
std::string failedSourceNames(const std::vector<std::string>& failedSources);

} // namespace vesmara
