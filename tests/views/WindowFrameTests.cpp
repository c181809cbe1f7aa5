// Where the app's window opens, how small it may become, and how its last
// frame is kept in the standard store.

#include "Views/WindowFrame.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace vesmara {
namespace {

constexpr WindowSize kPreferred{400, 860};
constexpr WindowSize kMinimum{320, 480};

// The expected frames follow from a margin of 40 above the window, 4 at each side and 8 below. On
// 1366x768 the height is 768 - 48 = 720 and x is (1366 - 400) / 2 = 483. On 1920x1200 the room
// below the title bar is 1152, so y is 40 + (1152 - 860) / 2 = 186.
TEST(WindowPlacement, FitsTheScreenItOpensOn) {
    struct Case {
        const char* what;
        std::optional<WindowFrame> remembered;
        std::vector<WindowFrame> screens;
        // The minimum is part of the result because it shrinks with the screen: at 384 high only
        // 336 remain, less than the usual 480.
        WindowPlacementPlan expected;
    } cases[] = {
        {"a tall screen takes the preferred size, centred below the title bar's room",
         std::nullopt, {{0, 0, 1920, 1200}}, {{760, 186, 400, 860}, kMinimum}},
        {"1366x768: the height is cut so that the title bar and borders stay on screen",
         std::nullopt, {{0, 0, 1366, 768}}, {{483, 40, 400, 720}, kMinimum}},
        {"a panel at the top: the window starts below it",
         std::nullopt, {{0, 32, 1366, 736}}, {{483, 72, 400, 688}, kMinimum}},
        {"1366x768 at scale 2 (683x384 logical): window and minimum fit the screen",
         std::nullopt, {{0, 0, 683, 384}}, {{141, 40, 400, 336}, {320, 336}}},
        {"the remembered frame comes back as it was",
         WindowFrame{100, 200, 900, 700}, {{0, 0, 1920, 1200}}, {{100, 200, 900, 700}, kMinimum}},
        {"a remembered frame larger than the screen is made to fit and moved onto it",
         WindowFrame{500, 300, 1800, 1000}, {{0, 0, 1366, 768}}, {{4, 40, 1358, 720}, kMinimum}},
        {"a remembered frame on a second screen opens there",
         WindowFrame{2000, 100, 500, 600}, {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, {{2000, 100, 500, 600}, kMinimum}},
        {"a frame on a screen that is gone is forgotten",
         WindowFrame{2000, 100, 500, 600}, {{0, 0, 1366, 768}}, {{483, 40, 400, 720}, kMinimum}},
        {"a frame half off its screen is moved fully onto it",
         WindowFrame{-200, 500, 600, 600}, {{0, 0, 1920, 1080}}, {{4, 472, 600, 600}, kMinimum}},
        {"a remembered frame smaller than the minimum grows to it",
         WindowFrame{10, 50, 100, 100}, {{0, 0, 1920, 1080}}, {{10, 50, 320, 480}, kMinimum}},
        {"no screen known: the preferred size as it is",
         std::nullopt, {}, {{0, 0, 400, 860}, kMinimum}},
    };
    for (const auto& c : cases) {
        const auto plan = planWindowPlacement(c.remembered, c.screens, kPreferred, kMinimum);
        EXPECT_EQ(plan, c.expected) << c.what << ": got " << plan.frame.x << "," << plan.frame.y << " "
                                    << plan.frame.width << "x" << plan.frame.height << " min "
                                    << plan.minimum.width << "x" << plan.minimum.height;
        // With no screens there is nothing to be inside of, so the check would fail for a correct
        // plan.
        if (!c.screens.empty()) {
            // Whatever happens, the window and its frame are on one screen.
            bool inside = false;
            // One screen must hold the whole window with its margins; spanning two does not count.
            // Touching the edge is allowed: 40 + 720 + 8 is exactly 768.
            for (const auto& s : c.screens)
                inside = inside || (plan.frame.x - kBorderAllowance >= s.x && plan.frame.y - kTitleBarAllowance >= s.y &&
                                    plan.frame.x + plan.frame.width + kBorderAllowance <= s.x + s.width &&
                                    plan.frame.y + plan.frame.height + 2 * kBorderAllowance <= s.y + s.height);
            EXPECT_TRUE(inside) << c.what;
        }
    }
}

// The frame goes into the app's standard store as four integers, written
// together, and comes back from a store opened afresh.
TEST(WindowPlacement, TheLastFrameIsKeptInTheStandardStore) {
    // Declared outside the inner block so that the files outlast the first store, which is
    // destroyed before the second one opens the same directory.
    test::TemporaryDirectory dir;
    {
        auto store = test::openTemporaryStore(dir.path());
        EXPECT_EQ(rememberedWindowFrame(*store), std::nullopt) << "nothing kept yet";
        EXPECT_TRUE(rememberWindowFrame(*store, {-40, 25, 1024, 700}).ok());
        // Negative positions are valid, as on a screen left of the main one, and must keep their
        // sign.
        EXPECT_EQ(store->integer("Window.X"), -40);
        EXPECT_EQ(store->integer("Window.Height"), 700);
    }
    auto reopened = test::openTemporaryStore(dir.path());
    // The parentheses are needed because the preprocessor would otherwise split the braced values
    // into separate macro arguments.
    EXPECT_EQ(rememberedWindowFrame(*reopened), (WindowFrame{-40, 25, 1024, 700}));

    // Skipping an empty frame reports success, and the next check shows that the earlier frame was
    // not overwritten.
    EXPECT_TRUE(rememberWindowFrame(*reopened, {0, 0, 0, 500}).ok()) << "an empty frame is not kept";
    EXPECT_EQ(rememberedWindowFrame(*reopened), (WindowFrame{-40, 25, 1024, 700}));

    // 2^40 is beyond a 32-bit integer but fits the store. One bad number discards the whole frame,
    // though the other three are still good.
    EXPECT_TRUE(reopened->setInteger(1LL << 40, "Window.Width").ok());
    EXPECT_EQ(rememberedWindowFrame(*reopened), std::nullopt) << "numbers that make no frame";

    // The store's own reason must reach the caller unchanged. The frame here is a valid one, so it
    // is not skipped as empty before the write is tried.
    test::RefusingStore refusing(*reopened, "disk full");
    const auto refused = rememberWindowFrame(refusing, {1, 2, 300, 400});
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.reason(), "disk full");
}

} // namespace
} // namespace vesmara
