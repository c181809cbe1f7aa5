#pragma once

// What a version from a source must be before it is written into a user
// agent: a version some browser could have. The sources are public services
// that may send anything well-formed; a version that passes here goes into
// preset names, into the list the extension reads and into every request the
// browser sends.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmara::updates {

// At most four numbers, each of at most five digits, none written with a
// leading zero (a lone "0" is fine), the first not 0.
inline constexpr std::size_t maxVersionNumbers = 4;
inline constexpr std::size_t maxVersionDigits = 5;
// How far the major version may lie from the preset's current one.
inline constexpr std::int64_t majorsBelowAllowed = 5;
inline constexpr std::int64_t majorsAboveAllowed = 10;

// Why `version` is no version a browser has, or nothing when it passes.
// `buildDigits` is how many digits the numbers after the first may have
// (the Google App's build number is longer than five digits; its major is
// not).
std::optional<std::string> versionFormFault(std::string_view version, std::size_t buildDigits = maxVersionDigits);

// The numbers of a version that passed versionFormFault.
std::vector<std::int64_t> versionNumbers(std::string_view version);

// Why a major version is implausible for a preset whose current major is
// `currentMajor`, or nothing.
std::optional<std::string> majorRangeFault(std::int64_t major, std::int64_t currentMajor);

// Two versions of passed form, number by number (a missing number counts
// as 0, so "131.0" and "131.0.0.0" are the same version).
std::strong_ordering compareVersions(std::string_view a, std::string_view b);

// A text a source sent, for showing in a message: every character but
// ASCII letters, digits, space and . , : ; _ + - becomes "?" (so it can hold
// neither control characters nor markup), and a long text is cut, saying
// how long it was.
std::string shownVersion(std::string_view text);

} // namespace vesmara::updates
