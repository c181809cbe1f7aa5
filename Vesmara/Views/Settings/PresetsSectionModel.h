#pragma once

#include "Model/Preset.h"
#include "UserAgentBinding.h"
#include "Views/App/AppServices.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vesmara {

// The preset menu's content: one item per preset, the preset whose stored
// user agent equals the current one exactly marked, and picking an item
// hands on its user agent with the operating-system placeholders filled in
// (and its viewport).
//
// From QML the section is tied to a binding: the binding's user agent is
// the current one, and picking writes the user agent and then the viewport
// (so a preset without a viewport clears it).
class PresetsSectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesmara::UserAgentBinding* binding READ binding WRITE setBinding NOTIFY bindingChanged)
    // Each item: id, displayName, imageName, imageUrl (the image asset's
    // address, empty when the bundle has no such image: then imageName is
    // a system symbol).
    Q_PROPERTY(QVariantList presets READ presets NOTIFY presetsChanged)
    // Per item, whether it is the preset in effect. Kept apart from the
    // items so a change of the text redraws the marks, not the items.
    Q_PROPERTY(QVariantList marks READ marks NOTIFY marksChanged)

public:
    using PresetSource = std::function<std::vector<Preset>()>;

    explicit PresetsSectionModel(QObject* parent = nullptr);

    // The section's fields, for callers in C++.
    std::function<std::string()> currentUserAgent;
    std::function<void(const std::string& userAgent)> onSelect;
    std::function<void(const std::string& userAgent, std::optional<Viewport> viewport)> onSelectWithViewport;

    UserAgentBinding* binding() const { return binding_; }
    // Makes the binding the source of currentUserAgent and the target of
    // onSelectWithViewport.
    void setBinding(UserAgentBinding* binding);

    // The app's services: the preset library and the bundle that names
    // the presets.
    AppServices* services() const { return services_; }
    void setServices(AppServices* services) { services_ = services; }

    // Where reload() takes its presets from (by default libraryPresets).
    void setPresetSource(PresetSource source) { source_ = std::move(source); }
    // What the app's preset library (the services' one) holds now, after
    // taking in what other programs stored (PresetStore::refresh, which
    // writes nothing): its visible built-in presets followed by its custom
    // presets. Nothing without services.
    std::vector<Preset> libraryPresets() const;

    const std::vector<Preset>& presetList() const { return presets_; }
    void setPresets(std::vector<Preset> presets);
    QVariantList presets() const { return items_; }
    QVariantList marks() const { return marks_; }

    // Whether the current user agent is the preset's stored one, exactly
    // (placeholders not filled in).
    bool isCurrent(const Preset& preset) const;

    // Rebuilds the items from the preset source; called each time the menu
    // content is built.
    Q_INVOKABLE void reload();
    // Picks the preset at the index.
    Q_INVOKABLE void select(int index);
    // Marks the items again (after the current user agent changed).
    Q_INVOKABLE void updateMarks();

signals:
    void bindingChanged();
    void presetsChanged();
    void marksChanged();

private:
    void rebuildItems();

    QPointer<UserAgentBinding> binding_;
    QPointer<AppServices> services_;
    PresetSource source_;
    std::vector<Preset> presets_;
    QVariantList items_;
    QVariantList marks_;
};

} // namespace vesmara
