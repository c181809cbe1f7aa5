#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace vesmara::platform::qt {

// An image (SVG or bitmap file) masked to a rounded rectangle with
// continuous corners, optionally outlined along the same shape.
//
//   RoundedImage { source: url; width: 60; height: 60; radius: 14
//                  borderWidth: 1; borderColor: "#80ffffff" }
class RoundedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY borderChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY borderChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY sourceChanged)

public:
    explicit RoundedImage(QQuickItem* parent = nullptr);

    QUrl source() const { return source_; }
    void setSource(const QUrl& source);
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    qreal borderWidth() const { return borderWidth_; }
    void setBorderWidth(qreal width);
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& color);
    bool loaded() const { return loaded_; }

    void paint(QPainter* painter) override;

    // A rounded rectangle whose corners ease into the straight sides (the
    // curvature grows gradually instead of jumping as with circular arcs).
    static QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

signals:
    void sourceChanged();
    void radiusChanged();
    void borderChanged();

private:
    QUrl source_;
    qreal radius_ = 0;
    qreal borderWidth_ = 0;
    QColor borderColor_ = Qt::transparent;
    bool loaded_ = false;
};

} // namespace vesmara::platform::qt
