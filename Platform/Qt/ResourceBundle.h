#pragma once

#include "Platform/Bundle.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>

namespace vesmara::platform::qt {

// A bundle as QML sees it: its string table, image assets and colour assets.
//
// Image assets are <resources>/Images/<name>.svg (or .png); colour assets are
// the entries of <resources>/Colors.json, each either one colour for both
// appearances or {"light": "#rrggbb", "dark": "#rrggbb"}.
class ResourceBundle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("bundles come from Platform.mainBundle, Kit.bundle or Platform.openBundle")
    Q_PROPERTY(QString identifier READ identifier CONSTANT)
    Q_PROPERTY(QString resourcePath READ resourcePath CONSTANT)

public:
    // Wraps a bundle that outlives this object.
    explicit ResourceBundle(const Bundle& bundle, QObject* parent = nullptr);
    // Owns the bundle.
    explicit ResourceBundle(std::unique_ptr<Bundle> bundle, QObject* parent = nullptr);
    ~ResourceBundle() override;

    const Bundle& bundle() const { return *bundle_; }
    QString identifier() const;
    QString resourcePath() const;

    // Text of a key in the string table "Localizable"; the key itself when
    // there is no entry.
    Q_INVOKABLE QString text(const QString& key) const;
    // Whether the table has an entry for the key whose text differs from it.
    Q_INVOKABLE bool hasText(const QString& key) const;

    Q_INVOKABLE bool hasImage(const QString& name) const;
    // Address of the image asset, or an empty address when there is none.
    Q_INVOKABLE QUrl imageUrl(const QString& name) const;

    Q_INVOKABLE bool hasColor(const QString& name) const;
    // The colour asset for the appearance; an invalid colour when missing.
    Q_INVOKABLE QColor color(const QString& name, bool dark = false) const;

private:
    struct ColorAsset {
        QColor light;
        QColor dark;
    };
    const ColorAsset* colorAsset(const QString& name) const;

    std::unique_ptr<Bundle> owned_;
    const Bundle* bundle_;
    mutable bool colorsLoaded_ = false;
    mutable std::map<QString, ColorAsset> colors_;
};

} // namespace vesmara::platform::qt
