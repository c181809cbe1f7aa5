#include "ViewportPickerModel.h"

#include "Platform/Bundle.h"

#include <array>

namespace vesmara {

namespace {

// The choices after "Default".
constexpr std::array<Viewport, 3> cases{Viewport::desktop, Viewport::tablet, Viewport::mobile};

} // namespace

ViewportPickerModel::ViewportPickerModel(QObject* parent) : QObject(parent) {}

void ViewportPickerModel::setBinding(UserAgentBinding* binding) {
    if (binding == binding_) return;
    if (binding_) disconnect(binding_, nullptr, this, nullptr);
    binding_ = binding;
    if (binding_) connect(binding_, &UserAgentBinding::viewportChanged, this, &ViewportPickerModel::selectionChanged);
    emit bindingChanged();
    emit selectionChanged();
}

void ViewportPickerModel::setOptional(bool optional) {
    if (optional == isOptional_) return;
    isOptional_ = optional;
    emit selectionChanged();
}

void ViewportPickerModel::setServices(AppServices* services) {
    if (services == services_) return;
    services_ = services;
    emit servicesChanged();
}

QStringList ViewportPickerModel::titles() const {
    if (!services_) return {};
    const auto& bundle = services_->bundle();
    QStringList result{QString::fromStdString(bundle.localizedString("Default"))};
    for (auto viewport : cases) result.append(QString::fromStdString(localizedName(viewport, bundle)));
    return result;
}

int ViewportPickerModel::selectedIndex() const {
    const std::optional<Viewport> bound = binding_ ? binding_->viewport() : std::nullopt;
    // The selection the picker works on: the optional value itself, or the
    // plain value with absent read as `none`.
    const std::optional<Viewport> selection = isOptional_ ? bound : std::optional(viewportOrNone(bound));
    if (!selection) return 0;
    if (*selection == Viewport::none) return isOptional_ ? -1 : 0;
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (cases[i] == *selection) return static_cast<int>(i) + 1;
    return -1;
}

void ViewportPickerModel::choose(int index) {
    if (!binding_ || index < 0 || index > static_cast<int>(cases.size())) return;
    if (index == 0) {
        // Both ways, "Default" ends as absent: the adapter stores `none` as
        // absent.
        binding_->setViewport(std::nullopt);
        return;
    }
    const Viewport chosen = cases[static_cast<std::size_t>(index - 1)];
    binding_->setViewport(isOptional_ ? std::optional(chosen) : optionalViewport(chosen));
}

} // namespace vesmara
