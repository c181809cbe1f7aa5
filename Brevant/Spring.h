#pragma once

#include <QEasingCurve>

namespace brevant {

// A spring animation described the way the kit's motion constants are: the
// response (the period of the undamped spring, in seconds), the damping
// fraction (1 is critically damped, below 1 overshoots), a blend duration
// and a playback speed.
struct Spring {
    double response = 0.5;
    double dampingFraction = 0.825;
    double blendDuration = 0;
    double speed = 1;

    // Progress (0 at the start, 1 at rest) after the given time of the
    // spring's own clock, for a unit step from rest.
    double value(double seconds) const;

    // Time of the spring's own clock after which the progress stays within
    // 0.001 of 1.
    double settlingTime() const;

    // Wall-clock duration of the animation: the settling time divided by the
    // speed, in milliseconds.
    int durationMilliseconds() const;

    // The spring as an easing curve over durationMilliseconds(). The curve's
    // shape depends only on the damping fraction; fractions are rounded to
    // the nearest of 0.5, 0.6, 0.7, 0.75, 0.8, 0.825, 0.85, 0.9, 0.95 and 1.
    QEasingCurve easingCurve() const;
};

} // namespace brevant
