#include "PlatformServices.h"

#include "Platform/OsVersion.h"
#include "Platform/Qt/SymbolSet.h"

#include <QGuiApplication>
#include <QPalette>

#include <cstdlib>
#include <filesystem>

namespace vesmara::platform::qt {

PlatformServices::PlatformServices(QQmlEngine* engine) : QObject(engine) {
    const QString appearance = qEnvironmentVariable("VESMARA_APPEARANCE").toLower();
    if (appearance == u"dark" || appearance == u"light")
        dark_ = appearance == u"dark";
    else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        dark_ = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    const QString device = qEnvironmentVariable("VESMARA_DEVICE").toLower();
    deviceIdiom_ = (device == u"pad" || device == u"desktop") ? device : QStringLiteral("phone");
}

PlatformServices* PlatformServices::create(QQmlEngine* engine, QJSEngine*) { return instanceFor(engine); }

PlatformServices* PlatformServices::instanceFor(QQmlEngine* engine) {
    auto* existing = engine->findChild<PlatformServices*>(QStringLiteral("VesmaraPlatformServices"), Qt::FindDirectChildrenOnly);
    if (existing) return existing;
    auto* created = new PlatformServices(engine);
    created->setObjectName(QStringLiteral("VesmaraPlatformServices"));
    // The engine owns it; QML must not delete it.
    QQmlEngine::setObjectOwnership(created, QQmlEngine::CppOwnership);
    return created;
}

void PlatformServices::setBundles(Bundle mainBundle, Bundle kitBundle) {
    delete mainBundle_;
    delete kitBundle_;
    mainBundle_ = new ResourceBundle(std::make_unique<Bundle>(std::move(mainBundle)), this);
    kitBundle_ = new ResourceBundle(std::make_unique<Bundle>(std::move(kitBundle)), this);
}

void PlatformServices::setDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    emit darkChanged();
}

void PlatformServices::setDeviceIdiom(const QString& idiom) {
    if (idiom == deviceIdiom_) return;
    deviceIdiom_ = idiom;
    emit deviceIdiomChanged();
}

bool PlatformServices::isAtLeast26() const { return platform::isAtLeast26(); }

QVariantMap PlatformServices::osVersion() const {
    const OsVersion version = currentOsVersion();
    return {{QStringLiteral("majorVersion"), version.majorVersion},
            {QStringLiteral("minorVersion"), version.minorVersion},
            {QStringLiteral("patchVersion"), version.patchVersion}};
}

ResourceBundle* PlatformServices::openBundle(const QString& directory, const QString& identifier) {
    const std::filesystem::path path = directory.toStdString();
    std::error_code ec;
    if (directory.isEmpty() || !std::filesystem::is_directory(path, ec)) return nullptr;
    auto bundle = std::make_unique<Bundle>(identifier.toStdString(), path);
    return new ResourceBundle(std::move(bundle), this);
}

bool PlatformServices::hasSymbol(const QString& name) const { return SymbolSet::has(name); }

} // namespace vesmara::platform::qt
