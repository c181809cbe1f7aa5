#include "VersionCheck.h"

namespace vesmara::updates {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The dot-separated pieces of a text (empty pieces included).
std::vector<std::string_view> pieces(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t from = 0;;) {
        const std::size_t dot = text.find('.', from);
        out.push_back(text.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from));
        if (dot == std::string_view::npos) return out;
        from = dot + 1;
    }
}

} // namespace

std::optional<std::string> versionFormFault(std::string_view version, std::size_t buildDigits) {
    // Digits and single dots between them, looked at once over the whole
    // text before anything is split off it.
    bool digitBefore = false;
    std::size_t dots = 0;
    for (const char c : version) {
        if (c == '.') {
            if (!digitBefore) return "not numbers separated by dots";
            ++dots;
            digitBefore = false;
        } else if (isDigit(c)) {
            digitBefore = true;
        } else {
            return "not numbers separated by dots";
        }
    }
    if (!digitBefore) return "not numbers separated by dots";
    if (dots >= maxVersionNumbers) return "more than four numbers";
    const auto numbers = pieces(version);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::size_t allowed = i == 0 ? maxVersionDigits : buildDigits;
        if (numbers[i].size() > allowed) return "a number of more than " + std::to_string(allowed) + " digits";
        if (numbers[i].size() > 1 && numbers[i].front() == '0') return "a number written with a leading zero";
    }
    if (numbers.front() == "0") return "major version 0";
    return std::nullopt;
}

std::vector<std::int64_t> versionNumbers(std::string_view version) {
    std::vector<std::int64_t> out;
    for (const auto number : pieces(version)) {
        std::int64_t value = 0;
        // At most a few digits each (see versionFormFault), so this cannot
        // overflow; the cap keeps it so for any text.
        for (std::size_t i = 0; i < number.size() && i < 18; ++i) value = value * 10 + (number[i] - '0');
        out.push_back(value);
    }
    return out;
}

std::optional<std::string> majorRangeFault(std::int64_t major, std::int64_t currentMajor) {
    if (major < currentMajor - majorsBelowAllowed)
        return "major version " + std::to_string(major) + " is more than " + std::to_string(majorsBelowAllowed) +
               " below the preset's " + std::to_string(currentMajor);
    if (major > currentMajor + majorsAboveAllowed)
        return "major version " + std::to_string(major) + " is more than " + std::to_string(majorsAboveAllowed) +
               " above the preset's " + std::to_string(currentMajor);
    return std::nullopt;
}

std::strong_ordering compareVersions(std::string_view a, std::string_view b) {
    const auto left = versionNumbers(a);
    const auto right = versionNumbers(b);
    for (std::size_t i = 0; i < left.size() || i < right.size(); ++i) {
        const std::int64_t l = i < left.size() ? left[i] : 0;
        const std::int64_t r = i < right.size() ? right[i] : 0;
        if (l != r) return l <=> r;
    }
    return std::strong_ordering::equal;
}

std::string shownVersion(std::string_view text) {
    constexpr std::size_t shown = 40;
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < shown; ++i) {
        const char c = text[i];
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           std::string_view(" .,:;_+-").find(c) != std::string_view::npos;
        out.push_back(plain ? c : '?');
    }
    if (text.size() > shown) out += "... (" + std::to_string(text.size()) + " characters)";
    return out;
}

} // namespace vesmara::updates
