// Reads the pixels of the dividers scene (scenes/dividers.qml) rendered at
// the scale of $QT_SCALE_FACTOR (CTest runs it at 1 and at 2, see
// tests/kit/CMakeLists.txt), light and dark: every divider must be one whole
// row of device pixels in the full divider colour, none may vanish or smear
// over two rows.

#include "Brevant/BrevantKit.h"
#include "Platform/Bundle.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

void settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The divider's colour over the card's, as the image holds it.
QColor composite(const QColor& over, const QColor& under) {
    const double a = over.alphaF();
    auto mix = [a](int top, int bottom) { return static_cast<int>(std::lround(a * top + (1 - a) * bottom)); };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}

int distance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

struct Run {
    int top;
    int rows;
    QColor color;
};

// Runs of pixels in one column that differ from the background colour.
std::vector<Run> runsInColumn(const QImage& image, int x, int top, int bottom, const QColor& background) {
    std::vector<Run> runs;
    for (int y = top; y < bottom; ++y) {
        const QColor pixel = image.pixelColor(x, y);
        if (distance(pixel, background) <= 2) continue;
        if (!runs.empty() && runs.back().top + runs.back().rows == y) {
            ++runs.back().rows;
            if (distance(pixel, background) > distance(runs.back().color, background)) runs.back().color = pixel;
        } else {
            runs.push_back({y, 1, pixel});
        }
    }
    return runs;
}

class DividerPixels : public ::testing::TestWithParam<bool> {};

TEST_P(DividerPixels, EveryDividerIsOneWholeDevicePixelRow) {
    const bool dark = GetParam();
    qputenv("VESMARA_APPEARANCE", dark ? "dark" : "light");
    const auto bundle = vesmara::platform::Bundle::forExecutable();
    QQuickView view;
    if (auto problem = brevant::registerKit(*view.engine(), bundle); !problem.empty()) FAIL() << problem;
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    view.setSource(QUrl::fromLocalFile(QStringLiteral(VESMARA_DIVIDER_SCENE)));
    ASSERT_EQ(view.status(), QQuickView::Ready);
    view.show();
    settle(300);
    const QImage image = view.grabWindow();
    ASSERT_FALSE(image.isNull());
    QObject* scene = view.rootObject();
    // The image is in device pixels.
    const double scale = static_cast<double>(image.width()) / view.width();
    const double wanted = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    EXPECT_DOUBLE_EQ(scale, wanted) << image.width() << " pixels for " << view.width() << " points";
    const QColor card = scene->property("cardColor").value<QColor>();
    const QColor expected = composite(scene->property("dividerColor").value<QColor>(), card);
    const int x = static_cast<int>(scene->property("probeX").toDouble() * scale);

    // Where the laid-out scene has its two areas (asked once it is drawn).
    auto areaOf = [scene](const char* function) {
        QVariant rect;
        QMetaObject::invokeMethod(scene, function, Q_RETURN_ARG(QVariant, rect));
        return rect.toRectF();
    };
    struct Area {
        const char* name;
        QRectF rect;
        int dividers;
    } areas[] = {
        {"rows of a card", areaOf("cardArea"), scene->property("cardDividers").toInt()},
        {"bare hairlines", areaOf("plainArea"), scene->property("plainDividers").toInt()},
    };
    for (const auto& area : areas) {
        ASSERT_FALSE(area.rect.isEmpty()) << area.name;
        // Inside the area, clear of rounded corners and of text.
        const int top = static_cast<int>(std::ceil((area.rect.top() + 2) * scale));
        const int bottom = static_cast<int>(std::floor((area.rect.bottom() - 2) * scale));
        const auto runs = runsInColumn(image, x, top, bottom, card);
        EXPECT_EQ(static_cast<int>(runs.size()), area.dividers) << area.name << (dark ? " (dark)" : " (light)");
        for (const auto& run : runs) {
            EXPECT_EQ(run.rows, 1) << area.name << ": the divider at device row " << run.top << " is " << run.rows
                                   << " rows thick";
            EXPECT_LE(distance(run.color, expected), 3)
                << area.name << ": the divider at device row " << run.top << " is " << qPrintable(run.color.name())
                << ", not the full divider colour " << qPrintable(expected.name());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Appearances, DividerPixels, ::testing::Values(false, true),
                         [](const auto& appearance) { return appearance.param ? "Dark" : "Light"; });

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
