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

namespace {

QDateTime localTime(ExtensionCheckIn::Date date) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(milliseconds.count());
}

const char* stateName(BrowserState state) {
    switch (state) {
    case BrowserState::connected: return "connected";
    case BrowserState::notInstalled: return "notInstalled";
    case BrowserState::waitingForStart: return "waitingForStart";
    case BrowserState::waitingForAllow: return "waitingForAllow";
    case BrowserState::needsDeveloperSteps: break;
    }
    return "needsDeveloperSteps";
}

const char* browserKey(CheckInBrowser browser) {
    switch (browser) {
    case CheckInBrowser::chromium: return "Chromium";
    case CheckInBrowser::chrome: return "Chrome";
    case CheckInBrowser::firefox: break;
    }
    return "Firefox";
}

} // namespace

void SetUpModel::refreshCheckIn() {
    std::optional<ExtensionCheckIn::Date> last;
    if (services_) last = ExtensionCheckIn(services_->standardDefaults()).last();
    QString report;
    if (last) {
        const QDateTime when = localTime(*last);
        const QString time = when.toString(QStringLiteral("HH:mm"));
        report = when.date() == QDate::currentDate()
                     ? text("SetUp.CheckIn.Today").arg(time)
                     : text("SetUp.CheckIn.Earlier").arg(QLocale().toString(when.date(), QLocale::ShortFormat), time);
    } else {
        report = text("SetUp.CheckIn.Never");
    }
    QVariantList browsers = readBrowsers();
    bool developerSteps = false;
    for (const auto& browser : browsers)
        developerSteps = developerSteps || browser.toMap().value(QStringLiteral("state")) == "needsDeveloperSteps";
    if (report == checkInReport_ && last.has_value() == hasCheckedIn_ && browsers == browsers_) return;
    checkInReport_ = report;
    hasCheckedIn_ = last.has_value();
    browsers_ = std::move(browsers);
    needsDeveloperSteps_ = developerSteps;
    emit checkInChanged();
}

QVariantList SetUpModel::readBrowsers() const {
    QVariantList list;
    if (!services_) return list;
    const BrowserProbe& probe = services_->browsers();
    const ExtensionCheckIn checkIn(services_->standardDefaults());
    for (const auto browser : setUpBrowsers) {
        const BrowserFacts facts{probe.installed(browser), probe.extensionInPlace(browser), checkIn.last(browser)};
        const BrowserGuide guide = browserGuide(browser, facts);
        QString status = text(guide.statusKey);
        if (guide.state == BrowserState::connected) {
            const QDateTime when = localTime(*facts.lastCheckIn);
            const QString time = when.toString(QStringLiteral("HH:mm"));
            status = when.date() == QDate::currentDate()
                         ? status.arg(time)
                         : text("SetUp.Browser.Connected.Earlier")
                               .arg(QLocale().toString(when.date(), QLocale::ShortFormat), time);
        }
        QStringList steps;
        for (const auto key : guide.steps) steps.append(text(key));
        list.append(QVariantMap{
            {QStringLiteral("browser"), QString::fromLatin1(browserKey(browser))},
            {QStringLiteral("name"), QString::fromUtf8(browserDisplayName(browser).data(),
                                                       static_cast<qsizetype>(browserDisplayName(browser).size()))},
            {QStringLiteral("state"), QString::fromLatin1(stateName(guide.state))},
            {QStringLiteral("installed"), facts.installed},
            {QStringLiteral("extensionInPlace"), facts.extensionInPlace},
            {QStringLiteral("connected"), guide.state == BrowserState::connected},
            {QStringLiteral("status"), status},
            {QStringLiteral("steps"), steps},
        });
    }
    return list;
}

QString SetUpModel::text(std::string_view key) const { return text(std::string(key).c_str()); }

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
