#include "RoundedImage.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace vesmara::platform::qt {

namespace {

QString localPath(const QUrl& url) {
    if (url.isLocalFile()) return url.toLocalFile();
    if (url.scheme() == u"qrc") return u':' + url.path();
    return url.toString();
}

} // namespace

RoundedImage::RoundedImage(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void RoundedImage::setSource(const QUrl& source) {
    if (source == source_) return;
    source_ = source;
    loaded_ = !source_.isEmpty() && QFile::exists(localPath(source_));
    emit sourceChanged();
    update();
}

void RoundedImage::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, radius_)) return;
    radius_ = radius;
    emit radiusChanged();
    update();
}

void RoundedImage::setBorderWidth(qreal width) {
    if (qFuzzyCompare(width, borderWidth_)) return;
    borderWidth_ = width;
    emit borderChanged();
    update();
}

void RoundedImage::setBorderColor(const QColor& color) {
    if (color == borderColor_) return;
    borderColor_ = color;
    emit borderChanged();
    update();
}

QPainterPath RoundedImage::continuousRoundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    // Each corner is a chain of cubic curves that starts 1.53 radii before
    // the corner, so the curvature grows gradually out of the straight side.
    constexpr qreal reach = 1.52866483;
    const qreal r = std::min(radius, std::min(rect.width(), rect.height()) / 2 / reach);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    // A point of the corner given as p back along the incoming side and q
    // along the outgoing side, both in radii.
    struct Corner {
        QPointF at;
        QPointF in;   // direction of the incoming side
        QPointF out;  // direction of the outgoing side
        QPointF point(qreal p, qreal q, qreal radiusLength) const { return at - in * p * radiusLength + out * q * radiusLength; }
    };
    const Corner corners[] = {
        {rect.topRight(), {1, 0}, {0, 1}},
        {rect.bottomRight(), {0, 1}, {-1, 0}},
        {rect.bottomLeft(), {-1, 0}, {0, -1}},
        {rect.topLeft(), {0, -1}, {1, 0}},
    };
    path.moveTo(corners[3].point(0, reach, r));
    for (const Corner& c : corners) {
        path.lineTo(c.point(reach, 0, r));
        path.cubicTo(c.point(1.08849323, 0, r), c.point(0.86840689, 0, r), c.point(0.66993427, 0.06549600, r));
        path.lineTo(c.point(0.63149399, 0.07491100, r));
        path.cubicTo(c.point(0.37282392, 0.16905899, r), c.point(0.16906013, 0.37282401, r), c.point(0.07491100, 0.63149399, r));
        path.lineTo(c.point(0.06549600, 0.66993427, r));
        path.cubicTo(c.point(0, 0.86840689, r), c.point(0, 1.08849323, r), c.point(0, reach, r));
    }
    path.closeSubpath();
    return path;
}

void RoundedImage::paint(QPainter* painter) {
    const QRectF bounds(0, 0, width(), height());
    if (bounds.isEmpty()) return;
    const QPainterPath shape = continuousRoundedRect(bounds, radius_);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    if (loaded_) {
        const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        const QSize pixels(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter imagePainter(&image);
            imagePainter.setRenderHint(QPainter::Antialiasing);
            imagePainter.setRenderHint(QPainter::SmoothPixmapTransform);
            const QString path = localPath(source_);
            if (path.endsWith(u".svg", Qt::CaseInsensitive)) {
                QSvgRenderer renderer(path);
                renderer.setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
                renderer.render(&imagePainter, QRectF(QPointF(0, 0), QSizeF(pixels)));
            } else {
                QImageReader reader(path);
                const QImage bitmap = reader.read();
                if (!bitmap.isNull())
                    imagePainter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)),
                                           bitmap.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
            }
        }
        image.setDevicePixelRatio(ratio);
        painter->save();
        painter->setClipPath(shape);
        painter->drawImage(bounds, image);
        painter->restore();
    }
    if (borderWidth_ > 0 && borderColor_.alpha() > 0) {
        const qreal inset = borderWidth_ / 2;
        QPen pen(borderColor_, borderWidth_);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(continuousRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, radius_ - inset)));
    }
}

} // namespace vesmara::platform::qt
