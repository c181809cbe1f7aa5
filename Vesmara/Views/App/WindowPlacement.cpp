#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

namespace vesmara {
namespace {

WindowFrame frameOf(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

} // namespace

WindowPlacement::WindowPlacement(QWindow& window, platform::KeyValueStore& standardDefaults, QObject* parent)
    : QObject(parent), window_(&window), defaults_(standardDefaults) {
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(500);
    connect(&saveTimer_, &QTimer::timeout, this, &WindowPlacement::rememberNow);
    for (auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(&window, signal, this, &WindowPlacement::frameChanged);
}

WindowPlacement::~WindowPlacement() {
    if (saveTimer_.isActive()) rememberNow();
}

std::vector<WindowFrame> WindowPlacement::availableAreas(const QScreen* first) {
    std::vector<WindowFrame> areas;
    if (first) areas.push_back(frameOf(first->availableGeometry()));
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != first) areas.push_back(frameOf(screen->availableGeometry()));
    return areas;
}

void WindowPlacement::place() {
    if (!window_) return;
    const auto plan = planWindowPlacement(rememberedWindowFrame(defaults_), availableAreas(window_->screen()),
                                          {window_->width(), window_->height()},
                                          {window_->minimumWidth(), window_->minimumHeight()});
    window_->setMinimumSize(QSize(plan.minimum.width, plan.minimum.height));
    window_->setGeometry(plan.frame.x, plan.frame.y, plan.frame.width, plan.frame.height);
    placed_ = true;
}

void WindowPlacement::frameChanged() {
    if (placed_) saveTimer_.start();
}

void WindowPlacement::rememberNow() {
    saveTimer_.stop();
    if (!window_ || !placed_) return;
    const auto state = window_->windowStates();
    if (state.testFlag(Qt::WindowMaximized) || state.testFlag(Qt::WindowFullScreen) ||
        state.testFlag(Qt::WindowMinimized))
        return;
    const QRect geometry = window_->geometry();
    if (geometry.isEmpty()) return;
    if (auto kept = rememberWindowFrame(defaults_, frameOf(geometry)); !kept && !reportedFailure_) {
        // Said once: the window works on, only its place is not kept.
        reportedFailure_ = true;
        std::fprintf(stderr, "vesmara: cannot keep the window's place: %s\n", kept.reason().c_str());
    }
}

} // namespace vesmara
