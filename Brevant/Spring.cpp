#include "Spring.h"

#include <array>
#include <cmath>
#include <numbers>

namespace brevant {

namespace {

constexpr double tolerance = 0.001;

double springValue(double omega, double zeta, double t) {
    if (t <= 0) return 0;
    if (zeta < 1) {
        const double damped = omega * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * omega * t) * (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
    }
    if (zeta == 1) return 1 - std::exp(-omega * t) * (1 + omega * t);
    const double root = omega * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * omega + root;
    const double r2 = -zeta * omega - root;
    return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

double settling(double omega, double zeta) {
    // Last moment at which the progress is still outside the tolerance,
    // found on a fine grid over a generous span.
    const double span = 40.0 / (std::max(zeta, 0.05) * omega);
    const int steps = 20000;
    double last = 0;
    for (int i = 0; i <= steps; ++i) {
        const double t = span * i / steps;
        if (std::abs(1 - springValue(omega, zeta, t)) > tolerance) last = t;
    }
    return last + span / steps;
}

template <int Permille>
qreal springCurve(qreal progress) {
    constexpr double zeta = Permille / 1000.0;
    constexpr double omega = 2 * std::numbers::pi;  // response 1 s; the shape does not depend on it
    static const double total = settling(omega, zeta);
    if (progress >= 1) return 1;
    return springValue(omega, zeta, progress * total);
}

struct Shape {
    int permille;
    QEasingCurve::EasingFunction function;
};

constexpr std::array shapes{
    Shape{500, &springCurve<500>},  Shape{600, &springCurve<600>},  Shape{700, &springCurve<700>},
    Shape{750, &springCurve<750>},  Shape{800, &springCurve<800>},  Shape{825, &springCurve<825>},
    Shape{850, &springCurve<850>},  Shape{900, &springCurve<900>},  Shape{950, &springCurve<950>},
    Shape{1000, &springCurve<1000>},
};

} // namespace

double Spring::value(double seconds) const {
    return springValue(2 * std::numbers::pi / response, dampingFraction, seconds);
}

double Spring::settlingTime() const { return settling(2 * std::numbers::pi / response, dampingFraction); }

int Spring::durationMilliseconds() const {
    return static_cast<int>(std::lround(settlingTime() / (speed > 0 ? speed : 1) * 1000));
}

QEasingCurve Spring::easingCurve() const {
    const Shape* nearest = &shapes.front();
    for (const auto& shape : shapes)
        if (std::abs(shape.permille / 1000.0 - dampingFraction) < std::abs(nearest->permille / 1000.0 - dampingFraction))
            nearest = &shape;
    QEasingCurve curve;
    curve.setCustomType(nearest->function);
    return curve;
}

} // namespace brevant
