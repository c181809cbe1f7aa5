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
// Shown for information only: a Linux distribution's numbers say nothing
// about the systems the presets imitate or about which control forms to use.
OsVersion currentOsVersion();

// The version asked for with $VESMARA_OS_VERSION, read afresh on every
// call; nothing when the variable is unset or holds no version.
std::optional<OsVersion> requestedOsVersion();

// The current release of the Apple systems the presets imitate, which fills
// "%OS_MAJOR%", "%OS_MINOR%" and "%OS_PATCH%": $VESMARA_OS_VERSION when it
// holds a version, otherwise the release the build ships with (the CMake
// setting VESMARA_PRESET_OS_VERSION).
OsVersion presetOsVersion();

// The release the build ships with, whatever the environment says.
OsVersion shippedPresetOsVersion();

// Whether the controls should take the forms of the given version or later.
// On Linux that is only ever asked for, with $VESMARA_OS_VERSION; without it
// the controls keep their earlier forms.
bool isOsVersionAtLeast(const OsVersion& version);

// Whether the newer standard forms of a few controls (version 26 on) are
// asked for ($VESMARA_OS_VERSION at 26 or above).
bool isAtLeast26();

} // namespace vesmara::platform
