#pragma once

#include "Platform/Qt/PlatformServices.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

namespace vesmara::platform::qt {

// The QML singleton Colors: system colours for the current appearance
// (Platform.dark) and the main bundle's colour assets.
class SystemColors : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Colors)
    QML_SINGLETON

#define VESMARA_COLOR(name) Q_PROPERTY(QColor name READ name NOTIFY changed)
    // Text and symbols.
    VESMARA_COLOR(label)
    VESMARA_COLOR(secondaryLabel)
    VESMARA_COLOR(tertiaryLabel)
    // Hairlines between rows.
    VESMARA_COLOR(separator)
    // Backgrounds.
    VESMARA_COLOR(systemBackground)
    VESMARA_COLOR(secondarySystemBackground)
    VESMARA_COLOR(tertiarySystemBackground)
    VESMARA_COLOR(groupedBackground)
    VESMARA_COLOR(secondaryGroupedBackground)
    VESMARA_COLOR(fill)
    VESMARA_COLOR(rowHighlight)
    // Named colours.
    VESMARA_COLOR(gray)
    VESMARA_COLOR(green)
    VESMARA_COLOR(red)
    VESMARA_COLOR(orange)
    VESMARA_COLOR(blue)
    // The app's colour asset "AccentColor", else blue.
    VESMARA_COLOR(accent)
#undef VESMARA_COLOR
    Q_PROPERTY(bool dark READ dark NOTIFY changed)

public:
    explicit SystemColors(PlatformServices* platform, QObject* parent = nullptr);
    static SystemColors* create(QQmlEngine* engine, QJSEngine*);

    bool dark() const { return platform_->dark(); }

    QColor label() const { return pick(QColor(0, 0, 0), QColor(255, 255, 255)); }
    QColor secondaryLabel() const { return pick(rgba(60, 60, 67, 0.6), rgba(235, 235, 245, 0.6)); }
    QColor tertiaryLabel() const { return pick(rgba(60, 60, 67, 0.3), rgba(235, 235, 245, 0.3)); }
    QColor separator() const { return pick(rgba(60, 60, 67, 0.29), rgba(84, 84, 88, 0.65)); }
    QColor systemBackground() const { return pick(QColor(255, 255, 255), QColor(0, 0, 0)); }
    QColor secondarySystemBackground() const { return pick(QColor(0xf2, 0xf2, 0xf7), QColor(0x1c, 0x1c, 0x1e)); }
    QColor tertiarySystemBackground() const { return pick(QColor(255, 255, 255), QColor(0x2c, 0x2c, 0x2e)); }
    QColor groupedBackground() const { return pick(QColor(0xf2, 0xf2, 0xf7), QColor(0, 0, 0)); }
    QColor secondaryGroupedBackground() const { return pick(QColor(255, 255, 255), QColor(0x1c, 0x1c, 0x1e)); }
    QColor fill() const { return pick(rgba(120, 120, 128, 0.2), rgba(120, 120, 128, 0.36)); }
    QColor rowHighlight() const { return pick(QColor(0xe5, 0xe5, 0xea), QColor(0x2c, 0x2c, 0x2e)); }
    QColor gray() const { return QColor(0x8e, 0x8e, 0x93); }
    QColor green() const { return pick(QColor(0x34, 0xc7, 0x59), QColor(0x30, 0xd1, 0x58)); }
    QColor red() const { return pick(QColor(0xff, 0x3b, 0x30), QColor(0xff, 0x45, 0x3a)); }
    QColor orange() const { return pick(QColor(0xff, 0x95, 0x00), QColor(0xff, 0x9f, 0x0a)); }
    QColor blue() const { return pick(QColor(0x00, 0x7a, 0xff), QColor(0x0a, 0x84, 0xff)); }
    QColor accent() const { return asset(QStringLiteral("AccentColor"), blue()); }

    // A colour asset of the main bundle for the current appearance, or the
    // fallback (transparent when not given) when there is none of that name.
    Q_INVOKABLE QColor asset(const QString& name, const QColor& fallback = Qt::transparent) const;
    // The colour with its alpha multiplied by opacity.
    Q_INVOKABLE QColor withOpacity(const QColor& color, qreal opacity) const;

signals:
    void changed();

private:
    QColor pick(const QColor& light, const QColor& darkColor) const { return dark() ? darkColor : light; }
    static QColor rgba(int r, int g, int b, qreal a) {
        QColor c(r, g, b);
        c.setAlphaF(static_cast<float>(a));
        return c;
    }

    PlatformServices* platform_;
};

// The QML singleton Strings: texts of the main bundle.
//   Strings.text("Tab.More"); a key without an entry shows as itself.
class MainStrings : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Strings)
    QML_SINGLETON

public:
    explicit MainStrings(PlatformServices* platform, QObject* parent = nullptr);
    static MainStrings* create(QQmlEngine* engine, QJSEngine*);

    Q_INVOKABLE QString text(const QString& key) const;
    Q_INVOKABLE bool has(const QString& key) const;

private:
    PlatformServices* platform_;
};

} // namespace vesmara::platform::qt
