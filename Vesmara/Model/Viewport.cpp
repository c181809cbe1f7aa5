#include "Viewport.h"

#include "Platform/Bundle.h"

namespace vesmara {

std::string_view rawValue(Viewport viewport) {
    switch (viewport) {
    case Viewport::desktop: return "Desktop";
    case Viewport::tablet: return "Tablet";
    case Viewport::mobile: return "Mobile";
    case Viewport::none: return "";
    }
    return "";
}

std::optional<Viewport> viewportFromRawValue(std::string_view text) {
    for (auto viewport : allViewports)
        if (rawValue(viewport) == text) return viewport;
    return std::nullopt;
}

std::string localizedName(Viewport viewport, const platform::Bundle& bundle) {
    return bundle.localizedString("Viewport." + std::string(rawValue(viewport)));
}


} // namespace vesmara
