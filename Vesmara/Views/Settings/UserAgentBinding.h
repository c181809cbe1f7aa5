#pragma once

#include "Model/Viewport.h"
#include "ViewportText.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

namespace vesmara {

// A user agent and an optional viewport that belong to a screen (its own
// fields, or a stored setting) and that the editing sections change in place.
// The sections hold one of these instead of a copy, so every keystroke and
// every pick lands in the owner at once.
class UserAgentBinding : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("bindings are handed out by the screen models")
    Q_PROPERTY(QString userAgent READ userAgentText WRITE setUserAgentText NOTIFY userAgentChanged)
    // In the form of ViewportText.h: "" (absent), "desktop", "tablet",
    // "mobile" or "none".
    Q_PROPERTY(QString viewport READ viewportString WRITE setViewportString NOTIFY viewportChanged)

public:
    using QObject::QObject;

    virtual std::string userAgent() const = 0;
    virtual void setUserAgent(const std::string& userAgent) = 0;
    virtual std::optional<Viewport> viewport() const = 0;
    virtual void setViewport(std::optional<Viewport> viewport) = 0;

    QString userAgentText() const { return QString::fromStdString(userAgent()); }
    void setUserAgentText(const QString& text) { setUserAgent(text.toStdString()); }
    QString viewportString() const { return viewportText(viewport()); }
    void setViewportString(const QString& text) { setViewport(viewportFromText(text)); }

signals:
    void userAgentChanged();
    void viewportChanged();
};

} // namespace vesmara
