#include "Kit.h"

#include "KitBundle.h"
#include "Spring.h"

#ifndef BREVANT_CODE_HOSTING_BASE_URL
#define BREVANT_CODE_HOSTING_BASE_URL "https://github.com/"
#endif

namespace brevant {

namespace {
constexpr Spring overlaySpring{.response = 0.5, .dampingFraction = 0.85, .blendDuration = 0, .speed = 2};
constexpr Spring pillSpring{.response = 0.5, .dampingFraction = 1.0, .blendDuration = 0, .speed = 2};
} // namespace

Kit::Kit(QObject* parent) : QObject(parent) {}

Kit* Kit::create(QQmlEngine* engine, QJSEngine*) { return new Kit(engine); }

vesmara::platform::qt::ResourceBundle* Kit::bundle() {
    if (!bundle_) bundle_ = new vesmara::platform::qt::ResourceBundle(kitBundle(), this);
    return bundle_;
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
