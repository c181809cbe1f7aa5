#pragma once

#include <optional>
#include <string_view>

namespace vesmara::platform {

// Version of the running operating system.
struct OsVersion {
    int majorVersion = 0;
    int minorVersion = 0;
    int patchVersion = 0;

    friend bool operator==(const OsVersion&, const OsVersion&) = default;
    friend auto operator<=>(const OsVersion&, const OsVersion&) = default;
};

// Reads "M", "M.m" or "M.m.p" (missing parts are 0). Any trailing text after
// the numbers ("6.1.0-18-amd64", "12 (bookworm)") is ignored; nothing when
// the text does not start with a number.
std::optional<OsVersion> parseOsVersion(std::string_view text);

// The running system's version, read afresh on every call:
// $VESMARA_OS_VERSION when it holds a version ("18.5", "18.5.1"); otherwise
// VERSION_ID of /etc/os-release; otherwise the kernel release (uname).
OsVersion currentOsVersion();

// Whether the running system is at least the given version.
bool isOsVersionAtLeast(const OsVersion& version);

// Whether the running system's major version is 26 or later, the versions
// that show the newer standard forms of a few controls.
bool isAtLeast26();

} // namespace vesmara::platform
