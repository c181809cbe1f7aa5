#pragma once

#include "Model/Preset.h"
#include "Views/App/AppServices.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vesmara {

// The preset detail screen: one preset, read-only, as it was when the
// screen was opened. The copy is refreshed from the library only when the
// editor sheet closes (saved or not); changes made elsewhere meanwhile show
// the next time. The screen never writes to the library.
class PresetDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesmara::AppServices* services READ services WRITE setServices NOTIFY servicesChanged)
    // The shown preset as a value (PresetsModel.presetWithId): setting it
    // takes a copy.
    Q_PROPERTY(QVariant preset READ presetValue WRITE setPresetValue NOTIFY presetChanged)
    // Its display name: the screen's title and the name row's value.
    Q_PROPERTY(QString displayName READ displayName NOTIFY presetChanged)
    // The viewport's name; empty for `none` or no viewport (no such row).
    Q_PROPERTY(QString viewportCaption READ viewportCaption NOTIFY presetChanged)
    // The user agent as the screen shows it: as the browser receives it
    // (its placeholders filled in, PresetStore's fillPlaceholders), or as
    // written while showsUserAgentAsWritten; the default preset's text when
    // there is none.
    Q_PROPERTY(QString userAgentText READ userAgentText NOTIFY userAgentShownChanged)
    Q_PROPERTY(QString userAgentAsWritten READ userAgentAsWritten NOTIFY presetChanged)
    Q_PROPERTY(QString userAgentAsSent READ userAgentAsSent NOTIFY presetChanged)
    // Whether filling in changes the text (only then is there a choice).
    Q_PROPERTY(bool hasPlaceholders READ hasPlaceholders NOTIFY presetChanged)
    Q_PROPERTY(bool showsUserAgentAsWritten READ showsUserAgentAsWritten WRITE setShowsUserAgentAsWritten NOTIFY
                   userAgentShownChanged)
    // The reference rows (see ReferenceRow.h); empty: no such section.
    Q_PROPERTY(QVariantList references READ references NOTIFY presetChanged)
    Q_PROPERTY(bool isShowingEditor READ isShowingEditor WRITE setShowingEditor NOTIFY isShowingEditorChanged)
    // The address shown in the in-app browser sheet; empty: no sheet.
    Q_PROPERTY(QString safariURL READ safariURL WRITE setSafariURL NOTIFY safariURLChanged)

public:
    explicit PresetDetailModel(QObject* parent = nullptr);

    AppServices* services() const { return services_; }
    void setServices(AppServices* services);
    const std::optional<Preset>& preset() const { return preset_; }
    void setPreset(const Preset& preset);
    QVariant presetValue() const;
    void setPresetValue(const QVariant& value);

    QString displayName() const;
    QString viewportCaption() const;
    QString userAgentText() const;
    QString userAgentAsWritten() const;
    QString userAgentAsSent() const;
    bool hasPlaceholders() const { return userAgentAsWritten() != userAgentAsSent(); }
    bool showsUserAgentAsWritten() const { return showsUserAgentAsWritten_; }
    void setShowsUserAgentAsWritten(bool shows);
    QVariantList references() const;
    bool isShowingEditor() const { return isShowingEditor_; }
    // Closing the editor takes the preset with the shown id from the
    // library again (kept as it was when there is none).
    void setShowingEditor(bool showing);
    QString safariURL() const { return safariURL_; }
    void setSafariURL(const QString& url);

    // A tap on the reference row at the index: web addresses open in the
    // in-app browser, or in the web browser where that cannot run
    // (AppServices::inAppBrowserAvailable); anything else does nothing.
    Q_INVOKABLE void openReference(int index);

signals:
    void servicesChanged();
    void presetChanged();
    void userAgentShownChanged();
    void isShowingEditorChanged();
    void safariURLChanged();

private:
    QPointer<AppServices> services_;
    std::optional<Preset> preset_;
    bool isShowingEditor_ = false;
    bool showsUserAgentAsWritten_ = false;
    QString safariURL_;
};

} // namespace vesmara
