#include "PresetsSectionModel.h"

#include "Platform/Bundle.h"
#include "Platform/Qt/ResourceBundle.h"
#include "Presets/PresetStore.h"

#include <QVariantMap>

namespace vesmara {

PresetsSectionModel::PresetsSectionModel(QObject* parent)
    : QObject(parent), source_([this] { return libraryPresets(); }) {}

void PresetsSectionModel::setBinding(UserAgentBinding* binding) {
    if (binding == binding_) return;
    if (binding_) disconnect(binding_, nullptr, this, nullptr);
    binding_ = binding;
    if (binding_) {
        connect(binding_, &UserAgentBinding::userAgentChanged, this, &PresetsSectionModel::updateMarks);
        currentUserAgent = [this] { return binding_ ? binding_->userAgent() : std::string(); };
        onSelect = [this](const std::string& userAgent) {
            if (binding_) binding_->setUserAgent(userAgent);
        };
        onSelectWithViewport = [this](const std::string& userAgent, std::optional<Viewport> viewport) {
            if (!binding_) return;
            binding_->setUserAgent(userAgent);
            binding_->setViewport(viewport);
        };
    } else {
        currentUserAgent = nullptr;
        onSelect = nullptr;
        onSelectWithViewport = nullptr;
    }
    emit bindingChanged();
    updateMarks();
}

std::vector<Preset> PresetsSectionModel::libraryPresets() const {
    if (!services_) return {};
    PresetStore& library = services_->presets();
    // What other programs stored since the library last looked (a cheap
    // look when nothing changed; never a write).
    library.refresh();
    auto presets = library.visibleBuiltInPresets();
    auto custom = library.customPresets();
    presets.insert(presets.end(), std::make_move_iterator(custom.begin()), std::make_move_iterator(custom.end()));
    return presets;
}

void PresetsSectionModel::setPresets(std::vector<Preset> presets) {
    presets_ = std::move(presets);
    rebuildItems();
}

bool PresetsSectionModel::isCurrent(const Preset& preset) const {
    return currentUserAgent && currentUserAgent() == preset.userAgent;
}

void PresetsSectionModel::reload() {
    if (source_) setPresets(source_());
}

void PresetsSectionModel::select(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= presets_.size()) return;
    // Copied: the callbacks may change the list.
    const Preset preset = presets_[static_cast<std::size_t>(index)];
    const std::string userAgent = fillPlaceholders(preset.userAgent);
    if (onSelectWithViewport)
        onSelectWithViewport(userAgent, preset.viewport);
    else if (onSelect)
        onSelect(userAgent);
}

void PresetsSectionModel::updateMarks() {
    QVariantList marks;
    for (const auto& preset : presets_) marks.append(isCurrent(preset));
    if (marks == marks_) return;
    marks_ = std::move(marks);
    emit marksChanged();
}

void PresetsSectionModel::rebuildItems() {
    items_.clear();
    if (!services_) {
        emit presetsChanged();
        updateMarks();
        return;
    }
    const auto& bundle = services_->bundle();
    const platform::qt::ResourceBundle images(bundle);
    for (const auto& preset : presets_) {
        const QString imageName = QString::fromStdString(preset.imageName);
        items_.append(QVariantMap{
            {QStringLiteral("id"), QString::fromStdString(preset.id.text())},
            {QStringLiteral("displayName"), QString::fromStdString(displayName(preset, bundle))},
            {QStringLiteral("imageName"), imageName},
            {QStringLiteral("imageUrl"), images.imageUrl(imageName)},
        });
    }
    emit presetsChanged();
    updateMarks();
}

} // namespace vesmara
