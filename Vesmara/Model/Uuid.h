#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesmara {

// A 128-bit universally unique identifier.
class Uuid {
public:
    Uuid() = default;  // all zero

    // A new random (version 4) identifier.
    static Uuid random();

    // Parses the 36-character form 8-4-4-4-12 (hex digits of either case).
    static std::optional<Uuid> parse(std::string_view text);

    // The 36-character form in upper-case hexadecimal.
    std::string text() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

} // namespace vesmara
