#include "SymbolImage.h"

#include "SymbolSet.h"

#include <QPainter>
#include <QQuickWindow>

#include <cmath>

namespace vesmara::platform::qt {

namespace {
// A symbol set in a font of size s is about this much taller than s.
constexpr qreal symbolScale = 1.2;
} // namespace

SymbolImage::SymbolImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(pointSize_ * symbolScale, pointSize_ * symbolScale);
}

void SymbolImage::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    valid_ = SymbolSet::has(name_);
    emit nameChanged();
    update();
}

void SymbolImage::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    emit colorChanged();
    update();
}

void SymbolImage::setRenderingMode(Rendering rendering) {
    if (rendering == rendering_) return;
    rendering_ = rendering;
    emit renderingModeChanged();
    update();
}

void SymbolImage::setPointSize(qreal size) {
    if (qFuzzyCompare(size, pointSize_)) return;
    pointSize_ = size;
    setImplicitSize(pointSize_ * symbolScale, pointSize_ * symbolScale);
    emit pointSizeChanged();
}

void SymbolImage::paint(QPainter* painter) {
    if (!valid_) return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
    QImage image = SymbolSet::render(name_, pixels, color_, static_cast<SymbolSet::Rendering>(rendering_));
    if (image.isNull()) return;
    image.setDevicePixelRatio(ratio);
    painter->drawImage(QPointF(0, 0), image);
}

} // namespace vesmara::platform::qt
