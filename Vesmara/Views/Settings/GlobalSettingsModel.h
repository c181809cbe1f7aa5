#pragma once

#include "Presets/PresetStore.h"
#include "Settings/SettingsService.h"
#include "UserAgentBinding.h"
#include "Views/App/AppServices.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <vector>

namespace vesmara {

// The user agent and viewport used for every site without a setting of its
// own: the Settings screen's row that leads to them and the global settings
// screen, which edits them through this object (a UserAgentBinding). The
// rules are the settings service's; this object makes them observable. A
// change the store refuses is shown as `saveError` (the screen's alert) and
// the screen shows what is stored.
//
// Both are live views of the shared store, which the browser extension's
// host also writes: refresh() reads them again (the screen's StoreWatch
// says when) and announces only a value that differs from the one last
// seen. Writes made here are announced at once; each raises the
// extension's update flag.
class GlobalSettingsModel : public UserAgentBinding {
    Q_OBJECT
    QML_ELEMENT
    // Where the settings live; set once (from QML: `services: appServices`).
    Q_PROPERTY(vesmara::AppServices* services READ services WRITE setServices NOTIFY servicesChanged)
    // Why the last change did not reach the store; empty when it did.
    // Setting it to the empty text closes the alert.
    Q_PROPERTY(QString saveError READ saveError WRITE setSaveError NOTIFY saveErrorChanged)
    Q_PROPERTY(QString globalUserAgent READ globalUserAgent WRITE setGlobalUserAgent NOTIFY globalUserAgentChanged)
    // The name of the preset the global user agent is (presetSending: a
    // preset of the menu first, then a hidden one), for the row that leads
    // to the global settings; empty when it is no preset's. Follows the
    // user agent and the library.
    Q_PROPERTY(QString globalPresetName READ globalPresetName NOTIFY globalPresetNameChanged)
    Q_PROPERTY(QString globalViewportString READ globalViewportString NOTIFY globalViewportChanged)
    // The global viewport in the form of ViewportText.h; a stored text that
    // is no raw value reads as absent. Writing raises the update flag.
    Q_PROPERTY(QString globalViewport READ globalViewportText WRITE setGlobalViewportText NOTIFY globalViewportChanged)
    // The string-table key of the global viewport's name ("Viewport." and
    // its raw value; "Viewport." for absent), for the row that leads to it.
    Q_PROPERTY(QString globalViewportNameKey READ globalViewportNameKey NOTIFY globalViewportChanged)

public:
    // For QML: the settings come with `services`.
    explicit GlobalSettingsModel(QObject* parent = nullptr);
    // Over the given service, which must outlive the model.
    explicit GlobalSettingsModel(SettingsService& settings, QObject* parent = nullptr);
    ~GlobalSettingsModel() override;

    AppServices* services() const { return services_; }
    void setServices(AppServices* services);
    QString saveError() const { return saveError_; }
    void setSaveError(const QString& error);

    QString globalUserAgent() const { return QString::fromStdString(userAgentSeen_); }
    QString globalPresetName() const { return globalPresetName_; }
    // Stores the text; a changed value raises the update flag.
    void setGlobalUserAgent(const QString& userAgent);
    QString globalViewportString() const { return QString::fromStdString(viewportSeen_); }
    std::optional<Viewport> globalViewport() const;
    // Stores the raw text (the empty text for absent and for `none`) and
    // then synchronizes the store with the update flag raised.
    void setGlobalViewport(std::optional<Viewport> viewport);
    QString globalViewportText() const { return viewportText(globalViewport()); }
    void setGlobalViewportText(const QString& text) { setGlobalViewport(viewportFromText(text)); }
    QString globalViewportNameKey() const;

    // The editing sections' view of the same two values.
    std::string userAgent() const override { return userAgentSeen_; }
    void setUserAgent(const std::string& userAgent) override { setGlobalUserAgent(QString::fromStdString(userAgent)); }
    std::optional<Viewport> viewport() const override { return globalViewport(); }
    void setViewport(std::optional<Viewport> viewport) override { setGlobalViewport(viewport); }

    Q_INVOKABLE void flagExtensionUpdate();
    // Reads the two settings again and announces what changed.
    Q_INVOKABLE void refresh();

signals:
    void servicesChanged();
    void saveErrorChanged();
    void globalUserAgentChanged();
    void globalPresetNameChanged();
    void globalViewportChanged();

private:
    void useService(SettingsService* service);
    void updateGlobalPresetName();
    void stopObservingPresets();
    // True when stored; otherwise shows why.
    bool report(const SettingsResult& result);

    QPointer<AppServices> services_;
    SettingsService* service_ = nullptr;
    QString saveError_;
    // The stored texts as last read or written.
    std::string userAgentSeen_;
    std::string viewportSeen_;
    QString globalPresetName_;
    // The library's observers this model registered (with services_).
    std::vector<PresetStore::ObserverId> presetObservers_;
};

} // namespace vesmara
