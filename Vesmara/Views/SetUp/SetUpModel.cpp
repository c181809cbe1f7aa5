#include "SetUpModel.h"

#include "Model/ExtensionCheckIn.h"
#include "Platform/Bundle.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>

namespace vesmara {

SetUpModel::SetUpModel(QObject* parent) : QObject(parent) {}

void SetUpModel::setServices(AppServices* services) {
    if (services == services_) return;
    services_ = services;
    emit servicesChanged();
    refreshCheckIn();
}

void SetUpModel::refreshCheckIn() {
    std::optional<ExtensionCheckIn::Date> last;
    if (services_) last = ExtensionCheckIn(services_->standardDefaults()).last();
    QString report;
    if (last) {
        const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(last->time_since_epoch());
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(milliseconds.count());
        const QString time = when.toString(QStringLiteral("HH:mm"));
        report = when.date() == QDate::currentDate()
                     ? text("SetUp.CheckIn.Today").arg(time)
                     : text("SetUp.CheckIn.Earlier").arg(QLocale().toString(when.date(), QLocale::ShortFormat), time);
    } else {
        report = text("SetUp.CheckIn.Never");
    }
    if (report == checkInReport_ && last.has_value() == hasCheckedIn_) return;
    checkInReport_ = report;
    hasCheckedIn_ = last.has_value();
    emit checkInChanged();
}

QString SetUpModel::text(const char* key) const {
    return services_ ? QString::fromStdString(services_->bundle().localizedString(key)) : QString::fromUtf8(key);
}

QUrl SetUpModel::extensionSettingsUrl() const {
    if (!services_) return {};
    const auto folder = services_->bundle().resourceDirectory() / "extension" / "chromium";
    return QUrl::fromLocalFile(QString::fromStdString(folder.string()));
}

QUrl SetUpModel::examplePageUrl() const { return QUrl(QStringLiteral("https://example.com/")); }

void SetUpModel::openExtensionSettings() {
    registerHost();
    open(extensionSettingsUrl());
}

void SetUpModel::openExamplePage() { open(examplePageUrl()); }

void SetUpModel::registerHost() {
    // The host lives next to the app in the build tree, in libexec when installed.
    const QString host = QString::fromStdString(
        platform::helperProgramNear(platform::executableDirectory(), "vesmara-extension").string());
    connectionFailed_ = true;
    if (!QFileInfo(host).isExecutable()) {
        connectionReport_ = text("SetUp.Connect.Missing");
        return;
    }
    QProcess process;
    process.start(host, {QStringLiteral("--register"), QStringLiteral("--browser"), QStringLiteral("all")});
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString detail = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        connectionReport_ = text("SetUp.Connect.Failed") + (detail.isEmpty() ? QString() : "\n" + detail);
        return;
    }
    connectionFailed_ = false;
    connectionReport_ = text("SetUp.Connect.Done");
    refreshCheckIn();
}

void SetUpModel::open(const QUrl& url) {
    lastOpenedUrl_ = url;
    if (opensExternally_) QDesktopServices::openUrl(url);
    emit opened();
}

} // namespace vesmara
