#include "AppServices.h"

#include <QMetaObject>
#include <QPointer>

namespace vesmara {

AppGraph::AppGraph(std::unique_ptr<platform::KeyValueStore> shared, std::unique_ptr<platform::KeyValueStore> standard,
                   platform::Bundle bundleIn, std::unique_ptr<platform::HttpClient> httpIn,
                   updates::Endpoints endpoints)
    : sharedDefaults(std::move(shared)), standardDefaults(std::move(standard)), bundle(std::move(bundleIn)),
      http(std::move(httpIn)) {
    settings = std::make_unique<SettingsService>(*sharedDefaults);
    presets = std::make_unique<PresetStore>(*sharedDefaults, bundle);
    transfer = std::make_unique<SettingsTransfer>(*sharedDefaults, *presets);
    QPointer<QObject> target(&mainThread);
    updater = std::make_unique<updates::PresetUpdater>(
        *sharedDefaults, bundle, std::move(endpoints), *http, [target](updates::PresetUpdater::Task task) {
            if (target) QMetaObject::invokeMethod(target.data(), std::move(task), Qt::QueuedConnection);
        });
    services = std::make_unique<AppServices>(
        AppServices::Parts{*sharedDefaults, *standardDefaults, bundle, *settings, *presets, *transfer, *updater, reviews});
}

} // namespace vesmara
