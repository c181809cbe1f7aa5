#pragma once

#include "Platform/Qt/ResourceBundle.h"

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace brevant {

// The QML singleton Kit: the kit's own resource bundle and texts, the
// code-hosting service's address, and the kit's motion constants.
class Kit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(vesmara::platform::qt::ResourceBundle* bundle READ bundle CONSTANT)
    Q_PROPERTY(QString codeHostingBaseUrl READ codeHostingBaseUrl CONSTANT)
    Q_PROPERTY(int overlayDuration READ overlayDuration CONSTANT)
    Q_PROPERTY(QEasingCurve overlayEasing READ overlayEasing CONSTANT)
    Q_PROPERTY(int pillDuration READ pillDuration CONSTANT)
    Q_PROPERTY(QEasingCurve pillEasing READ pillEasing CONSTANT)

public:
    // The kit of one engine (its bundle is the one registerKit found for it).
    explicit Kit(QQmlEngine* engine = nullptr);
    static Kit* create(QQmlEngine* engine, QJSEngine*);

    // The kit's bundle, as registerKit found it for this engine.
    vesmara::platform::qt::ResourceBundle* bundle();

    // A text of the kit's own string table; the key when it has none.
    Q_INVOKABLE QString localized(const QString& key);

    // Base address of the code-hosting service (a build setting), ending in "/".
    QString codeHostingBaseUrl() const;
    // The service's page of an "owner/name" repository.
    Q_INVOKABLE QUrl repositoryUrl(const QString& repositoryName) const;

    // The loading overlay fades with a spring of response 0.5 s and damping
    // 0.85, the loading pill slides with one of response 0.5 s and damping 1;
    // both play at double speed.
    int overlayDuration() const;
    QEasingCurve overlayEasing() const;
    int pillDuration() const;
    QEasingCurve pillEasing() const;

private:
    QPointer<QQmlEngine> engine_;
};

} // namespace brevant
