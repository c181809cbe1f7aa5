#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vesmara {

namespace platform { class Bundle; }

// The page-layout class the browser is asked to present. `none` imposes no
// viewport, exactly like an absent one.
enum class Viewport { desktop, tablet, mobile, none };

inline constexpr std::array<Viewport, 4> allViewports{Viewport::desktop, Viewport::tablet, Viewport::mobile,
                                                      Viewport::none};

// "Desktop", "Tablet", "Mobile", or the empty string for `none`.
std::string_view rawValue(Viewport viewport);

// The case whose raw value equals the text exactly (case-sensitive).
std::optional<Viewport> viewportFromRawValue(std::string_view text);

// Label of the case: the string-table text of "Viewport." + raw value.
std::string localizedName(Viewport viewport, const platform::Bundle& bundle);

// The non-optional value a choice control binds: absent reads as `none`,
// `none` writes back as absent.
inline Viewport viewportOrNone(std::optional<Viewport> viewport) { return viewport.value_or(Viewport::none); }
inline std::optional<Viewport> optionalViewport(Viewport viewport) {
    return viewport == Viewport::none ? std::nullopt : std::optional<Viewport>(viewport);
}

} // namespace vesmara
