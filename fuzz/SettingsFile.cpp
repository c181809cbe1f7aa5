// The settings file's reader (an import or a backup put back) on any text.
// Beside memory and undefined behaviour it checks that a file it takes is
// written back to a file it takes again, and that writing that again gives
// the same text.

#include "Transfer/SettingsFile.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesmara;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::chrono::system_clock::time_point at;
    for (const bool rules : {true, false}) {
        const auto decoded = decodeSettingsFile(text, {.storedRules = rules});
        require(decoded.data.has_value() == (decoded.problemCount == 0));
        require(decoded.problems.size() <= kMaxReportedProblems && decoded.problems.size() <= decoded.problemCount);
        for (const auto& problem : decoded.problems) require(!problem.message().empty());
        if (!decoded.data) continue;
        const auto written = encodeSettingsFile(*decoded.data, at);
        // Read as it was written: without the rules, which a backup of a
        // store that broke them keeps too.
        const auto again = decodeSettingsFile(written, {.storedRules = false});
        require(again.data.has_value());
        require(encodeSettingsFile(*again.data, at) == written);
    }
    return 0;
}
