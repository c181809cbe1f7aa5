#pragma once

#include "Platform/Qt/ResourceBundle.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vesmara::platform::qt {

// The QML singleton Platform: the main bundle, the appearance, the device
// kind and the running OS version.
class PlatformServices : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Platform)
    QML_SINGLETON
    Q_PROPERTY(ResourceBundle* mainBundle READ mainBundle CONSTANT)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(QString deviceIdiom READ deviceIdiom WRITE setDeviceIdiom NOTIFY deviceIdiomChanged)
    Q_PROPERTY(bool isTablet READ isTablet NOTIFY deviceIdiomChanged)
    Q_PROPERTY(bool isAtLeast26 READ isAtLeast26 NOTIFY osVersionChanged)
    Q_PROPERTY(QVariantMap osVersion READ osVersion NOTIFY osVersionChanged)

public:
    // One per engine: QML and C++ reach it through instanceFor.
    explicit PlatformServices(QQmlEngine* engine);

    static PlatformServices* create(QQmlEngine* engine, QJSEngine*);
    // The engine's one instance (the same object QML sees as Platform).
    static PlatformServices* instanceFor(QQmlEngine* engine);

    // The program's own bundle and the kit's, as the program handed them
    // over (see brevant::registerKit); null before.
    ResourceBundle* mainBundle() const { return mainBundle_; }
    ResourceBundle* kitBundle() const { return kitBundle_; }
    void setBundles(Bundle mainBundle, Bundle kitBundle);

    // Dark appearance: $VESMARA_APPEARANCE ("dark" or "light") when set,
    // otherwise the desktop palette's window colour decides.
    bool dark() const { return dark_; }
    void setDark(bool dark);

    // "phone", "pad" or "desktop": $VESMARA_DEVICE when set, else "phone".
    QString deviceIdiom() const { return deviceIdiom_; }
    void setDeviceIdiom(const QString& idiom);
    bool isTablet() const { return deviceIdiom_ == u"pad"; }

    // Read afresh on every access (see Platform/OsVersion.h); call
    // refreshOsVersion() to make bindings read it again.
    bool isAtLeast26() const;
    QVariantMap osVersion() const;
    Q_INVOKABLE void refreshOsVersion() { emit osVersionChanged(); }

    // Opens the bundle whose resources are in the folder; null when the
    // folder does not exist. The bundle belongs to this object.
    Q_INVOKABLE vesmara::platform::qt::ResourceBundle* openBundle(const QString& directory,
                                                                  const QString& identifier = {});

    // Whether the system symbol set draws this name.
    Q_INVOKABLE bool hasSymbol(const QString& name) const;

signals:
    void darkChanged();
    void deviceIdiomChanged();
    void osVersionChanged();

private:
    ResourceBundle* mainBundle_ = nullptr;
    ResourceBundle* kitBundle_ = nullptr;
    bool dark_ = false;
    QString deviceIdiom_;
};

} // namespace vesmara::platform::qt
