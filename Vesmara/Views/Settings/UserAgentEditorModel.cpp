#include "UserAgentEditorModel.h"

namespace vesmara {

UserAgentEditorModel::UserAgentEditorModel(QObject* parent) : QObject(parent) {
    connect(&pasteboard_, &platform::qt::Pasteboard::changed, this, &UserAgentEditorModel::pasteButtonShownChanged);
}

void UserAgentEditorModel::setBinding(UserAgentBinding* binding) {
    if (binding == binding_) return;
    binding_ = binding;
    presets_.setBinding(binding);
    emit bindingChanged();
}

void UserAgentEditorModel::setShowPasteButton(bool show) {
    if (show == showPasteButton_) return;
    showPasteButton_ = show;
    emit showPasteButtonChanged();
    emit pasteButtonShownChanged();
}

bool UserAgentEditorModel::pasteButtonShown() const { return showPasteButton_ && pasteboard_.hasText(); }

void UserAgentEditorModel::paste() {
    if (!binding_) return;
    const QString text = pasteboard_.text();
    if (text.isEmpty()) return;
    binding_->setUserAgentText(text);
}

void UserAgentEditorModel::setServices(AppServices* services) {
    if (services == presets_.services()) return;
    presets_.setServices(services);
    emit servicesChanged();
}

} // namespace vesmara
