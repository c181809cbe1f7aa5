#include "OsVersion.h"

#include <sys/utsname.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string>

namespace vesmara::platform {

namespace {

// Reads one run of digits at the front of text; advances text past it.
std::optional<int> takeNumber(std::string_view& text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || value < 0) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

std::optional<OsVersion> osReleaseVersion() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        constexpr std::string_view prefix = "VERSION_ID=";
        if (!line.starts_with(prefix)) continue;
        std::string_view value(line);
        value.remove_prefix(prefix.size());
        if (!value.empty() && (value.front() == '"' || value.front() == '\'')) value.remove_prefix(1);
        return parseOsVersion(value);
    }
    return std::nullopt;
}

std::optional<OsVersion> kernelVersion() {
    utsname names{};
    if (uname(&names) != 0) return std::nullopt;
    return parseOsVersion(names.release);
}

} // namespace

std::optional<OsVersion> parseOsVersion(std::string_view text) {
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return std::nullopt;
    OsVersion version;
    int* parts[] = {&version.majorVersion, &version.minorVersion, &version.patchVersion};
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0) {
            if (text.size() < 2 || text.front() != '.' || !std::isdigit(static_cast<unsigned char>(text[1]))) break;
            text.remove_prefix(1);
        }
        auto number = takeNumber(text);
        if (!number) return i == 0 ? std::nullopt : std::optional(version);
        *parts[i] = *number;
    }
    return version;
}

std::optional<OsVersion> requestedOsVersion() {
    if (const char* pinned = std::getenv("VESMARA_OS_VERSION"); pinned && *pinned) return parseOsVersion(pinned);
    return std::nullopt;
}

OsVersion currentOsVersion() {
    if (auto version = requestedOsVersion()) return *version;
    if (auto version = osReleaseVersion()) return *version;
    if (auto version = kernelVersion()) return *version;
    return {};
}

OsVersion shippedPresetOsVersion() {
    // Checked when the build is configured, so it always reads.
    return parseOsVersion(VESMARA_PRESET_OS_VERSION).value_or(OsVersion{});
}

OsVersion presetOsVersion() { return requestedOsVersion().value_or(shippedPresetOsVersion()); }

bool isOsVersionAtLeast(const OsVersion& version) {
    const auto requested = requestedOsVersion();
    return requested && *requested >= version;
}

bool isAtLeast26() { return isOsVersionAtLeast({26, 0, 0}); }

} // namespace vesmara::platform
