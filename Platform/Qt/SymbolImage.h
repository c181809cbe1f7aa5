#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vesmara::platform::qt {

// Draws a system symbol by name, scaled to fit the item and centred. An
// unknown name draws nothing (the item keeps its size).
//
//   SymbolImage { name: "gearshape"; color: Colors.accent; width: 18; height: 18 }
//
// pointSize sets the implicit size the way a symbol sized by a font of that
// size would take.
class SymbolImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(Rendering renderingMode READ renderingMode WRITE setRenderingMode NOTIFY renderingModeChanged)
    Q_PROPERTY(qreal pointSize READ pointSize WRITE setPointSize NOTIFY pointSizeChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY nameChanged)

public:
    enum Rendering { Monochrome, Hierarchical, Multicolor };
    Q_ENUM(Rendering)

    explicit SymbolImage(QQuickItem* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    Rendering renderingMode() const { return rendering_; }
    void setRenderingMode(Rendering rendering);
    qreal pointSize() const { return pointSize_; }
    void setPointSize(qreal size);
    bool valid() const { return valid_; }

    void paint(QPainter* painter) override;

signals:
    void nameChanged();
    void colorChanged();
    void renderingModeChanged();
    void pointSizeChanged();

private:
    QString name_;
    QColor color_ = Qt::black;
    Rendering rendering_ = Monochrome;
    qreal pointSize_ = 17;
    bool valid_ = false;
};

} // namespace vesmara::platform::qt
