#include "AppServices.h"

#include "Platform/Qt/FaviconLoader.h"
#include "Views/Presets/ReferenceRow.h"

#include <QMetaObject>
#include <QPointer>

#include <cstdlib>

namespace vesmara {

AppGraph::AppGraph(std::unique_ptr<platform::KeyValueStore> shared, std::unique_ptr<platform::KeyValueStore> standard,
                   platform::Bundle bundleIn, std::unique_ptr<platform::HttpClient> httpIn,
                   updates::Endpoints endpoints, std::unique_ptr<platform::WebBrowser> webBrowserIn,
                   std::unique_ptr<BrowserProbe> browsersIn)
    : sharedDefaults(std::move(shared)), standardDefaults(std::move(standard)), bundle(std::move(bundleIn)),
      http(std::move(httpIn)),
      webBrowser(webBrowserIn ? std::move(webBrowserIn) : std::make_unique<platform::RecordingWebBrowser>()),
      browsers(std::move(browsersIn)) {
    if (!browsers) {
        const char* path = std::getenv("PATH");
        browsers = std::make_unique<FileBrowserProbe>(BrowserPlaces::ofThisSystem(path ? path : ""));
    }
    settings = std::make_unique<SettingsService>(*sharedDefaults);
    presets = std::make_unique<PresetStore>(*sharedDefaults, bundle);
    transfer = std::make_unique<SettingsTransfer>(*sharedDefaults, *presets);
    QPointer<QObject> target(&mainThread);
    updater = std::make_unique<updates::PresetUpdater>(
        *sharedDefaults, bundle, std::move(endpoints), *http, [target](updates::PresetUpdater::Task task) {
            if (target) QMetaObject::invokeMethod(target.data(), std::move(task), Qt::QueuedConnection);
        });
    services = std::make_unique<AppServices>(
        AppServices::Parts{*sharedDefaults, *standardDefaults, bundle, *settings, *presets, *transfer, *updater, reviews,
                           *webBrowser, *browsers});
}

AppServices::AppServices(Parts parts, QObject* parent) : QObject(parent), parts_(parts) {}

AppServices::~AppServices() = default;

void AppServices::setFetchesSiteIcons(bool fetches) {
    if (fetches == fetchesSiteIcons_) return;
    fetchesSiteIcons_ = fetches;
    if (!fetches) siteIconLoader_.reset();  // stops what is running
    emit siteIconLoaderChanged();
}

QObject* AppServices::siteIconLoader() const {
    if (!fetchesSiteIcons_) return nullptr;
    if (!siteIconLoader_) siteIconLoader_ = std::make_unique<platform::qt::FaviconLoader>();
    return siteIconLoader_.get();
}

platform::RecordingWebBrowser* AppGraph::recordingWebBrowser() const {
    return dynamic_cast<platform::RecordingWebBrowser*>(webBrowser.get());
}

void AppServices::setInAppBrowserAvailable(bool available) {
    if (available == inAppBrowserAvailable_) return;
    inAppBrowserAvailable_ = available;
    emit inAppBrowserAvailableChanged();
}

bool AppServices::openInWebBrowser(const QString& address) {
    const QUrl url = referenceUrl(address);
    if (!isWebAddress(url)) return false;
    parts_.webBrowser.open(url.toString().toStdString());
    return true;
}

} // namespace vesmara
