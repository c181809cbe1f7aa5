#pragma once

#include "Platform/Bundle.h"
#include "Platform/HttpClient.h"
#include "Platform/KeyValueStore.h"
#include "Platform/ReviewRequest.h"
#include "Platform/WebBrowser.h"
#include "Presets/PresetStore.h"
#include "Settings/SettingsService.h"
#include "Transfer/SettingsTransfer.h"
#include "Updates/PresetUpdater.h"
#include "Views/SetUp/BrowserSetUp.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vesmara {

namespace platform::qt { class FaviconLoader; }

// The app's services as QML sees them: one object, made by the program's
// main (or by a test over its own stores) and given to the engine as the
// context property "appServices". Screens hand it to the models they
// create (`services: appServices`); the models take what they need from it
// and never look anything up themselves.
class AppServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by the program that shows the screens")
    // Whether references open in the in-app browser; where its web engine
    // cannot run (see registerViews) they open in the web browser instead.
    Q_PROPERTY(bool inAppBrowserAvailable READ inAppBrowserAvailable WRITE setInAppBrowserAvailable NOTIFY
                   inAppBrowserAvailableChanged)
    // Whether the per-site list looks up its sites' icons: off unless the
    // program turns it on (the app does, unless its environment says not
    // to; tests and renders reach no public host).
    Q_PROPERTY(bool fetchesSiteIcons READ fetchesSiteIcons WRITE setFetchesSiteIcons NOTIFY siteIconLoaderChanged)

public:
    struct Parts {
        platform::KeyValueStore& sharedDefaults;
        platform::KeyValueStore& standardDefaults;
        const platform::Bundle& bundle;
        SettingsService& settings;
        PresetStore& presets;
        SettingsTransfer& transfer;
        updates::PresetUpdater& updater;
        platform::ReviewRequester& reviews;
        platform::WebBrowser& webBrowser;
        // What Set Up finds of the browsers on this computer.
        const BrowserProbe& browsers;
    };

    explicit AppServices(Parts parts, QObject* parent = nullptr);
    ~AppServices() override;

    platform::KeyValueStore& sharedDefaults() const { return parts_.sharedDefaults; }
    platform::KeyValueStore& standardDefaults() const { return parts_.standardDefaults; }
    const platform::Bundle& bundle() const { return parts_.bundle; }
    SettingsService& settings() const { return parts_.settings; }
    PresetStore& presets() const { return parts_.presets; }
    SettingsTransfer& transfer() const { return parts_.transfer; }
    updates::PresetUpdater& updater() const { return parts_.updater; }
    platform::ReviewRequester& reviews() const { return parts_.reviews; }
    platform::WebBrowser& webBrowser() const { return parts_.webBrowser; }
    const BrowserProbe& browsers() const { return parts_.browsers; }

    bool inAppBrowserAvailable() const { return inAppBrowserAvailable_; }
    void setInAppBrowserAvailable(bool available);

    bool fetchesSiteIcons() const { return fetchesSiteIcons_; }
    // Switched off, the loader goes (and what it was fetching stops).
    void setFetchesSiteIcons(bool fetches);
    // The loader the site rows share (a platform::qt::FaviconLoader), made
    // on first use; null while fetching is off.
    QObject* siteIconLoader() const;

    // Hands a web address (http or https with a host) to the desktop's web
    // browser; anything else goes nowhere. True when it was handed on.
    Q_INVOKABLE bool openInWebBrowser(const QString& address);

signals:
    void inAppBrowserAvailableChanged();
    void siteIconLoaderChanged();

private:
    Parts parts_;
    bool inAppBrowserAvailable_ = true;
    bool fetchesSiteIcons_ = false;
    mutable std::unique_ptr<platform::qt::FaviconLoader> siteIconLoader_;
};

// Everything the app is made of, owned in one place. The program's main
// opens the stores and makes the bundle and the HTTP client; makeAppGraph
// puts the rest together over them. Tests and renders make the same graph
// over temporary stores and loopback sources.
struct AppGraph {
    std::unique_ptr<platform::KeyValueStore> sharedDefaults;
    std::unique_ptr<platform::KeyValueStore> standardDefaults;
    platform::Bundle bundle;
    std::unique_ptr<platform::HttpClient> http;
    platform::RecordingReviewRequester reviews;
    // The desktop's web browser as given, or (none given: tests, renders)
    // one that only records what it was asked to open.
    std::unique_ptr<platform::WebBrowser> webBrowser;
    // The updater hands its state changes to this object's thread (the main
    // thread), so screens only ever see whole changes; changes still queued
    // when the graph goes away are dropped with it.
    QObject mainThread;
    std::unique_ptr<SettingsService> settings;
    std::unique_ptr<PresetStore> presets;
    std::unique_ptr<SettingsTransfer> transfer;
    std::unique_ptr<updates::PresetUpdater> updater;
    std::unique_ptr<BrowserProbe> browsers;
    std::unique_ptr<AppServices> services;

    // Without `browsers`, Set Up looks at this computer's files and $PATH.
    AppGraph(std::unique_ptr<platform::KeyValueStore> shared, std::unique_ptr<platform::KeyValueStore> standard,
             platform::Bundle bundle, std::unique_ptr<platform::HttpClient> http, updates::Endpoints endpoints,
             std::unique_ptr<platform::WebBrowser> webBrowser = nullptr,
             std::unique_ptr<BrowserProbe> browsers = nullptr);
    // The recording web browser, when the graph was made without one.
    platform::RecordingWebBrowser* recordingWebBrowser() const;
    AppGraph(const AppGraph&) = delete;
    AppGraph& operator=(const AppGraph&) = delete;
};

} // namespace vesmara
