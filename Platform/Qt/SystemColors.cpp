#include "SystemColors.h"

namespace vesmara::platform::qt {

SystemColors::SystemColors(PlatformServices* platform, QObject* parent) : QObject(parent), platform_(platform) {
    connect(platform_, &PlatformServices::darkChanged, this, &SystemColors::changed);
}

SystemColors* SystemColors::create(QQmlEngine* engine, QJSEngine*) {
    return new SystemColors(PlatformServices::instanceFor(engine), engine);
}

QColor SystemColors::asset(const QString& name, const QColor& fallback) const {
    ResourceBundle* bundle = platform_->mainBundle();
    return bundle->hasColor(name) ? bundle->color(name, dark()) : fallback;
}

QColor SystemColors::withOpacity(const QColor& color, qreal opacity) const {
    QColor result = color;
    result.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return result;
}

MainStrings::MainStrings(PlatformServices* platform, QObject* parent) : QObject(parent), platform_(platform) {}

MainStrings* MainStrings::create(QQmlEngine* engine, QJSEngine*) {
    return new MainStrings(PlatformServices::instanceFor(engine), engine);
}

QString MainStrings::text(const QString& key) const { return platform_->mainBundle()->text(key); }

bool MainStrings::has(const QString& key) const { return platform_->mainBundle()->hasText(key); }

} // namespace vesmara::platform::qt
