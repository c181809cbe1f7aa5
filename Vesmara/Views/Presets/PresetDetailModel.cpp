#include "PresetDetailModel.h"

#include "Platform/Bundle.h"
#include "Presets/PresetStore.h"
#include "PresetListModel.h"
#include "PresetValue.h"
#include "ReferenceRow.h"

namespace vesmara {

PresetDetailModel::PresetDetailModel(QObject* parent) : QObject(parent) {
    connect(this, &PresetDetailModel::presetChanged, this, &PresetDetailModel::userAgentShownChanged);
}

void PresetDetailModel::setServices(AppServices* services) {
    if (services == services_) return;
    services_ = services;
    emit servicesChanged();
    emit presetChanged();
}

void PresetDetailModel::setPreset(const Preset& preset) {
    preset_ = preset;
    emit presetChanged();
}

QVariant PresetDetailModel::presetValue() const { return presetVariant(preset_); }

void PresetDetailModel::setPresetValue(const QVariant& value) {
    if (auto preset = presetFromVariant(value)) setPreset(*preset);
}

QString PresetDetailModel::displayName() const {
    if (!preset_ || !services_) return {};
    return QString::fromStdString(vesmara::displayName(*preset_, services_->bundle()));
}

QString PresetDetailModel::viewportCaption() const {
    if (!preset_ || !services_) return {};
    return vesmara::viewportCaption(*preset_, services_->bundle());
}

QString PresetDetailModel::userAgentText() const {
    if (!preset_ || !services_) return {};
    if (preset_->userAgent.empty())
        return QString::fromStdString(services_->bundle().localizedString("Presets.Detail.Default"));
    return showsUserAgentAsWritten_ ? userAgentAsWritten() : userAgentAsSent();
}

QString PresetDetailModel::userAgentAsWritten() const {
    return preset_ ? QString::fromStdString(preset_->userAgent) : QString();
}

QString PresetDetailModel::userAgentAsSent() const {
    return preset_ ? QString::fromStdString(fillPlaceholders(preset_->userAgent)) : QString();
}

void PresetDetailModel::setShowsUserAgentAsWritten(bool shows) {
    if (shows == showsUserAgentAsWritten_) return;
    showsUserAgentAsWritten_ = shows;
    emit userAgentShownChanged();
}

QVariantList PresetDetailModel::references() const {
    if (!preset_ || !services_) return {};
    return referenceItems(referenceRows(allSources(*preset_), services_->bundle()));
}

void PresetDetailModel::setShowingEditor(bool showing) {
    if (showing == isShowingEditor_) return;
    isShowingEditor_ = showing;
    emit isShowingEditorChanged();
    if (showing || !preset_ || !services_) return;
    for (const auto& preset : services_->presets().presets()) {
        if (preset.id == preset_->id) {
            setPreset(preset);
            return;
        }
    }
}

void PresetDetailModel::setSafariURL(const QString& url) {
    if (url == safariURL_) return;
    safariURL_ = url;
    emit safariURLChanged();
}

void PresetDetailModel::openReference(int index) {
    if (!preset_ || !services_) return;
    const auto rows = referenceRows(allSources(*preset_), services_->bundle());
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return;
    const auto& row = rows[static_cast<std::size_t>(index)];
    if (!row.opensInApp) return;
    // Where the in-app browser cannot run, the web browser shows it.
    if (services_->inAppBrowserAvailable())
        setSafariURL(row.url.toString());
    else
        services_->openInWebBrowser(row.url.toString());
}

} // namespace vesmara
