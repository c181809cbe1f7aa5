#pragma once

#include "Platform/KeyValueStore.h"

#include <optional>
#include <vector>

namespace vesmara {

// A window's place on the desktop in the desktop's logical pixels: the
// position of its content area and its size (the window manager's title bar
// and borders come on top).
struct WindowFrame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

struct WindowSize {
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// Where the window opens and how small it may become.
struct WindowPlacementPlan {
    WindowFrame frame;
    WindowSize minimum;

    friend bool operator==(const WindowPlacementPlan&, const WindowPlacementPlan&) = default;
};

// Room kept around a window for the frame the window manager adds: the
// title bar above, borders at the sides (and twice that below).
inline constexpr int kTitleBarAllowance = 40;
inline constexpr int kBorderAllowance = 4;

// The window's first frame and minimum size on a desktop whose screens offer
// `availableAreas` (the screen the window opens on first; each area without
// panels and docks). The remembered frame is used on the screen it mostly
// lies on, made no larger than that screen and moved fully onto it; a frame
// on no screen any more is forgotten. Without one the window takes the
// preferred size, made no larger than the screen it opens on, centred there.
// The title bar always stays on screen, and the minimum size never exceeds
// the screen, so a small or magnified screen still shows the whole window.
WindowPlacementPlan planWindowPlacement(const std::optional<WindowFrame>& remembered,
                                        const std::vector<WindowFrame>& availableAreas, WindowSize preferred,
                                        WindowSize minimum);

// The last frame of the app's window, kept in the app's standard store
// ("Window.X", "Window.Y", "Window.Width", "Window.Height"; integers,
// written together in one transaction). Nothing before the first frame was
// kept, or when the stored numbers make no frame.
std::optional<WindowFrame> rememberedWindowFrame(const platform::KeyValueStore& standardDefaults);
[[nodiscard]] platform::StoreResult rememberWindowFrame(platform::KeyValueStore& standardDefaults,
                                                        const WindowFrame& frame);

} // namespace vesmara
