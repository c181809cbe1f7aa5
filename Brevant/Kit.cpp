#include "Kit.h"

#include "Platform/Qt/PlatformServices.h"
#include "Spring.h"

#ifndef BREVANT_CODE_HOSTING_BASE_URL
#define BREVANT_CODE_HOSTING_BASE_URL "https://github.com/"
#endif

namespace brevant {

namespace {
constexpr Spring overlaySpring{.response = 0.5, .dampingFraction = 0.85, .blendDuration = 0, .speed = 2};
constexpr Spring pillSpring{.response = 0.5, .dampingFraction = 1.0, .blendDuration = 0, .speed = 2};
} // namespace

Kit::Kit(QQmlEngine* engine) : QObject(engine), engine_(engine) {}

Kit* Kit::create(QQmlEngine* engine, QJSEngine*) { return new Kit(engine); }

vesmara::platform::qt::ResourceBundle* Kit::bundle() {
    // The engine that made this singleton (by create, or by itself).
    QQmlEngine* engine = engine_ ? engine_.data() : qmlEngine(this);
    return engine ? vesmara::platform::qt::PlatformServices::instanceFor(engine)->kitBundle() : nullptr;
}

QString Kit::localized(const QString& key) { return bundle()->text(key); }

QString Kit::codeHostingBaseUrl() const {
    QString base = QStringLiteral(BREVANT_CODE_HOSTING_BASE_URL);
    if (!base.endsWith(u'/')) base += u'/';
    return base;
}

QUrl Kit::repositoryUrl(const QString& repositoryName) const { return QUrl(codeHostingBaseUrl() + repositoryName); }

int Kit::overlayDuration() const { return overlaySpring.durationMilliseconds(); }
QEasingCurve Kit::overlayEasing() const { return overlaySpring.easingCurve(); }
int Kit::pillDuration() const { return pillSpring.durationMilliseconds(); }
QEasingCurve Kit::pillEasing() const { return pillSpring.easingCurve(); }

} // namespace brevant
