#pragma once

#include "PresetsSectionModel.h"
#include "Platform/Qt/Pasteboard.h"
#include "UserAgentBinding.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vesmara {

// The user-agent section of an editing screen: the text, the paste button
// and the preset menu, all working on the screen's binding.
class UserAgentEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesmara::UserAgentBinding* binding READ binding WRITE setBinding NOTIFY bindingChanged)
    Q_PROPERTY(bool showPasteButton READ showPasteButton WRITE setShowPasteButton NOTIFY showPasteButtonChanged)
    // The paste button is offered: it is wanted and the pasteboard reports
    // text (checked without reading it).
    Q_PROPERTY(bool pasteButtonShown READ pasteButtonShown NOTIFY pasteButtonShownChanged)
    // The preset menu's content, tied to the same binding.
    Q_PROPERTY(vesmara::PresetsSectionModel* presets READ presets CONSTANT)
    // Where the preset menu takes its presets from.
    Q_PROPERTY(vesmara::AppServices* services READ services WRITE setServices NOTIFY servicesChanged)

public:
    explicit UserAgentEditorModel(QObject* parent = nullptr);

    UserAgentBinding* binding() const { return binding_; }
    void setBinding(UserAgentBinding* binding);
    bool showPasteButton() const { return showPasteButton_; }
    void setShowPasteButton(bool show);
    bool pasteButtonShown() const;
    PresetsSectionModel* presets() { return &presets_; }
    AppServices* services() const { return presets_.services(); }
    void setServices(AppServices* services);

    // Replaces the whole user agent with the pasteboard's text, unchanged;
    // does nothing when the pasteboard holds no text.
    Q_INVOKABLE void paste();

signals:
    void bindingChanged();
    void servicesChanged();
    void showPasteButtonChanged();
    void pasteButtonShownChanged();

private:
    QPointer<UserAgentBinding> binding_;
    bool showPasteButton_ = false;
    platform::qt::Pasteboard pasteboard_;
    PresetsSectionModel presets_;
};

} // namespace vesmara
