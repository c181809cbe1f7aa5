#include "WindowFrame.h"

#include "Model/StoreKeys.h"

#include <algorithm>
#include <cstdint>

namespace vesmara {
namespace {

std::int64_t overlap(const WindowFrame& a, const WindowFrame& b) {
    const std::int64_t width = std::min<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width) -
                               std::max(a.x, b.x);
    const std::int64_t height = std::min<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height) -
                                std::max(a.y, b.y);
    return width > 0 && height > 0 ? width * height : 0;
}

// The part of an area a window's content may take: inside the room for the
// frame the window manager adds (its title bar above, borders around).
WindowFrame contentArea(const WindowFrame& area) {
    const int top = std::min(kTitleBarAllowance, area.height / 4);
    const int bottom = std::min(kBorderAllowance * 2, area.height / 16);
    const int side = std::min(kBorderAllowance, area.width / 16);
    return {area.x + side, area.y + top, std::max(1, area.width - 2 * side), std::max(1, area.height - top - bottom)};
}

WindowSize fitted(WindowSize size, const WindowFrame& area) {
    return {std::clamp(size.width, 1, area.width), std::clamp(size.height, 1, area.height)};
}

} // namespace

WindowPlacementPlan planWindowPlacement(const std::optional<WindowFrame>& remembered,
                                        const std::vector<WindowFrame>& availableAreas, WindowSize preferred,
                                        WindowSize minimum) {
    std::vector<WindowFrame> areas;
    for (const auto& area : availableAreas)
        if (area.width > 0 && area.height > 0) areas.push_back(contentArea(area));
    if (areas.empty()) return {{0, 0, preferred.width, preferred.height}, minimum};

    const WindowFrame* home = &areas.front();
    std::optional<WindowFrame> kept;
    if (remembered && remembered->width > 0 && remembered->height > 0) {
        std::int64_t best = 0;
        for (const auto& area : areas) {
            if (const auto shared = overlap(*remembered, area); shared > best) {
                best = shared;
                home = &area;
            }
        }
        // Also a frame whose content lies just under the title-bar room of
        // its screen: compare with the screen's whole area.
        if (best == 0) {
            for (std::size_t i = 0; i < areas.size(); ++i)
                if (overlap(*remembered, availableAreas[i]) > 0) {
                    home = &areas[i];
                    best = 1;
                    break;
                }
        }
        if (best > 0) kept = remembered;
    }

    WindowPlacementPlan plan;
    plan.minimum = fitted(minimum, *home);
    const WindowSize size = fitted(kept ? WindowSize{kept->width, kept->height} : preferred, *home);
    const WindowSize atLeastMinimum{std::max(size.width, plan.minimum.width), std::max(size.height, plan.minimum.height)};
    plan.frame.width = atLeastMinimum.width;
    plan.frame.height = atLeastMinimum.height;
    if (kept) {
        plan.frame.x = std::clamp(kept->x, home->x, home->x + home->width - plan.frame.width);
        plan.frame.y = std::clamp(kept->y, home->y, home->y + home->height - plan.frame.height);
    } else {
        plan.frame.x = home->x + (home->width - plan.frame.width) / 2;
        plan.frame.y = home->y + (home->height - plan.frame.height) / 2;
    }
    return plan;
}

std::optional<WindowFrame> rememberedWindowFrame(const platform::KeyValueStore& standardDefaults) {
    // Written together (see below): a positive size means a whole frame.
    const std::int64_t values[] = {standardDefaults.integer(keys::windowX), standardDefaults.integer(keys::windowY),
                                   standardDefaults.integer(keys::windowWidth),
                                   standardDefaults.integer(keys::windowHeight)};
    constexpr std::int64_t limit = 1 << 20;
    for (auto value : values)
        if (value < -limit || value > limit) return std::nullopt;
    if (values[2] <= 0 || values[3] <= 0) return std::nullopt;
    return WindowFrame{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                       static_cast<int>(values[3])};
}

platform::StoreResult rememberWindowFrame(platform::KeyValueStore& standardDefaults, const WindowFrame& frame) {
    if (frame.width <= 0 || frame.height <= 0) return {};
    return standardDefaults.transaction([&](platform::KeyValueStore& store) -> platform::StoreResult {
        const std::pair<std::string_view, int> values[] = {{keys::windowX, frame.x},
                                                           {keys::windowY, frame.y},
                                                           {keys::windowWidth, frame.width},
                                                           {keys::windowHeight, frame.height}};
        for (const auto& [key, value] : values)
            if (auto written = store.setInteger(value, key); !written) return written;
        return {};
    });
}

} // namespace vesmara
