#pragma once

#include "Views/App/AppServices.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>

#include <string_view>
#include <QtQml/qqmlregistration.h>

namespace vesmara {

// The set-up guide: where Chromium, Google Chrome and Firefox each stand
// (installed or not, the extension in place or not, reached Vesmara or not)
// and the steps left in each (BrowserSetUp.h), and its two actions. The
// first, for the developer's steps, registers the native host with the
// three browsers (vesmara-extension --register --browser all) and opens
// the folder the extension is loaded from. The second opens an example
// page in the default browser. Addresses go to the desktop's URL handler.
class SetUpModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The folder holding the extension for Chromium-family browsers.
    Q_PROPERTY(QUrl extensionSettingsUrl READ extensionSettingsUrl NOTIFY servicesChanged)
    // The app's bundle: its texts and its resource folder.
    Q_PROPERTY(vesmara::AppServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(QUrl examplePageUrl READ examplePageUrl CONSTANT)
    // What the last connection attempt did, in plain words (empty before).
    Q_PROPERTY(QString connectionReport READ connectionReport NOTIFY opened)
    Q_PROPERTY(bool connectionFailed READ connectionFailed NOTIFY opened)
    // Whether the extension has really reached Vesmara: when the native host
    // last served it ("The extension last checked in at 10:42."), or that it
    // has not yet. Read again by refreshCheckIn().
    Q_PROPERTY(QString checkInReport READ checkInReport NOTIFY checkInChanged)
    Q_PROPERTY(bool hasCheckedIn READ hasCheckedIn NOTIFY checkInChanged)
    // One entry per browser, in the order Chromium, Google Chrome, Firefox:
    // {browser ("Chromium", "Chrome", "Firefox"), name, state
    // ("connected", "notInstalled", "waitingForStart", "waitingForAllow",
    // "needsDeveloperSteps"), installed, extensionInPlace, connected,
    // status (text), steps (texts)}. Read again by refreshCheckIn().
    Q_PROPERTY(QVariantList browsers READ browsers NOTIFY checkInChanged)
    // Some browser is left with the developer's steps (registering among
    // them): the register link is shown.
    Q_PROPERTY(bool needsDeveloperSteps READ needsDeveloperSteps NOTIFY checkInChanged)
    // The last address handed to the desktop (for tests and diagnostics).
    Q_PROPERTY(QUrl lastOpenedUrl READ lastOpenedUrl NOTIFY opened)
    // Off in tests: record the address without starting anything.
    Q_PROPERTY(bool opensExternally MEMBER opensExternally_)

public:
    explicit SetUpModel(QObject* parent = nullptr);

    AppServices* services() const { return services_; }
    void setServices(AppServices* services);
    QUrl extensionSettingsUrl() const;
    QUrl examplePageUrl() const;
    QString connectionReport() const { return connectionReport_; }
    bool connectionFailed() const { return connectionFailed_; }
    QUrl lastOpenedUrl() const { return lastOpenedUrl_; }
    QString checkInReport() const { return checkInReport_; }
    bool hasCheckedIn() const { return hasCheckedIn_; }
    QVariantList browsers() const { return browsers_; }
    bool needsDeveloperSteps() const { return needsDeveloperSteps_; }

    Q_INVOKABLE void refreshCheckIn();
    Q_INVOKABLE void openExtensionSettings();
    Q_INVOKABLE void openExamplePage();

signals:
    void opened();
    void servicesChanged();
    void checkInChanged();

private:
    void registerHost();
    void open(const QUrl& url);

    QString text(const char* key) const;
    QString text(std::string_view key) const;
    QVariantList readBrowsers() const;

    QPointer<AppServices> services_;
    QString connectionReport_;
    bool connectionFailed_ = false;
    QUrl lastOpenedUrl_;
    bool opensExternally_ = true;
    QString checkInReport_;
    bool hasCheckedIn_ = false;
    QVariantList browsers_;
    bool needsDeveloperSteps_ = false;
};

} // namespace vesmara
