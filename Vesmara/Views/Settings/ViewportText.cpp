#include "ViewportText.h"

namespace vesmara {

namespace {

const char* caseName(Viewport viewport) {
    switch (viewport) {
    case Viewport::desktop: return "desktop";
    case Viewport::tablet: return "tablet";
    case Viewport::mobile: return "mobile";
    case Viewport::none: return "none";
    }
    return "none";
}

} // namespace

QString viewportText(std::optional<Viewport> viewport) {
    return viewport ? QString::fromLatin1(caseName(*viewport)) : QString();
}

std::optional<Viewport> viewportFromText(const QString& text) {
    for (auto viewport : allViewports)
        if (text == QLatin1String(caseName(viewport))) return viewport;
    return std::nullopt;
}

} // namespace vesmara
