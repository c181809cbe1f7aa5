#include "Brevant/Spring.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using brevant::Spring;

TEST(Spring, StartsAtRestAndSettlesAtOne) {
    for (double damping : {0.85, 1.0, 1.4}) {
        const Spring spring{.response = 0.5, .dampingFraction = damping};
        EXPECT_DOUBLE_EQ(spring.value(0), 0) << damping;
        EXPECT_NEAR(spring.value(spring.settlingTime()), 1, 0.001) << damping;
        EXPECT_NEAR(spring.value(10), 1, 1e-9) << damping;
    }
}

TEST(Spring, UnderdampedOvershootsCriticallyDampedDoesNot) {
    const Spring bouncy{.response = 0.5, .dampingFraction = 0.85};
    const Spring critical{.response = 0.5, .dampingFraction = 1.0};
    double bouncyPeak = 0, criticalPeak = 0;
    for (int ms = 0; ms <= 2000; ++ms) {
        bouncyPeak = std::max(bouncyPeak, bouncy.value(ms / 1000.0));
        criticalPeak = std::max(criticalPeak, critical.value(ms / 1000.0));
    }
    EXPECT_GT(bouncyPeak, 1.0);
    EXPECT_LE(criticalPeak, 1.0);
}

TEST(Spring, DoubleSpeedHalvesTheDurationAndResponseScalesIt) {
    const Spring normal{.response = 0.5, .dampingFraction = 0.85};
    const Spring fast{.response = 0.5, .dampingFraction = 0.85, .speed = 2};
    const Spring slow{.response = 1.0, .dampingFraction = 0.85};
    EXPECT_NEAR(fast.durationMilliseconds(), normal.durationMilliseconds() / 2.0, 1);
    EXPECT_NEAR(slow.settlingTime(), 2 * normal.settlingTime(), 0.002);
    // The kit's overlay spring plays in about a third of a second.
    EXPECT_GT(fast.durationMilliseconds(), 250);
    EXPECT_LT(fast.durationMilliseconds(), 450);
}

TEST(Spring, EasingCurveFollowsTheSpring) {
    const Spring spring{.response = 0.5, .dampingFraction = 0.85, .speed = 2};
    const QEasingCurve curve = spring.easingCurve();
    EXPECT_DOUBLE_EQ(curve.valueForProgress(0), 0);
    EXPECT_DOUBLE_EQ(curve.valueForProgress(1), 1);
    const double total = spring.settlingTime();
    for (double p : {0.1, 0.25, 0.5, 0.75})
        EXPECT_NEAR(curve.valueForProgress(p), spring.value(p * total), 1e-6) << p;
}

} // namespace
