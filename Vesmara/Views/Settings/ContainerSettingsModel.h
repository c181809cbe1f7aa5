#pragma once

#include "Settings/ContainerSettings.h"
#include "UserAgentBinding.h"
#include "Views/App/AppServices.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace vesmara {

// The pending values of the container sheet: a user agent and viewport the
// editing sections change in place, and "the browser's own".
class ContainerEntryFields : public UserAgentBinding {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the container section hands out its sheet's fields")
    Q_PROPERTY(QString name READ nameText NOTIFY nameChanged)
    Q_PROPERTY(bool own READ own WRITE setOwn NOTIFY ownChanged)
    Q_PROPERTY(bool isEdited READ isEdited NOTIFY isEditedChanged)

public:
    using UserAgentBinding::UserAgentBinding;

    const ContainerSetting& entry() const { return entry_; }
    // Starts over from a stored entry (not edited).
    void reset(const ContainerSetting& entry);

    QString nameText() const { return QString::fromStdString(entry_.name); }
    bool own() const { return entry_.own; }
    void setOwn(bool own);
    bool isEdited() const { return !(entry_ == baseline_); }

    std::string userAgent() const override { return entry_.userAgent; }
    void setUserAgent(const std::string& userAgent) override;
    std::optional<Viewport> viewport() const override { return entry_.viewport; }
    void setViewport(std::optional<Viewport> viewport) override;

signals:
    void nameChanged();
    void ownChanged();
    void isEditedChanged();

private:
    void edited();

    ContainerSetting entry_;
    ContainerSetting baseline_;
    bool wasEdited_ = false;
};

// The Settings tab's section of Firefox's containers, each with a setting
// of its own (ContainerSettingsService over the shared store, which the
// popup writes through the native host): the list, read again once a
// second while the section is shown; an edit sheet's values; and a removal
// that can be undone for a few seconds.
class ContainerSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesmara::AppServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // Each {name, color, userAgent, viewportNameKey ("" for none), own}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)
    Q_PROPERTY(vesmara::ContainerEntryFields* editing READ editing CONSTANT)
    Q_PROPERTY(bool isShowingEditor READ isShowingEditor WRITE setShowingEditor NOTIFY isShowingEditorChanged)
    // The name of the entry last removed while it can be put back, or "".
    Q_PROPERTY(QString deletedName READ deletedName NOTIFY undoChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoChanged)
    // A change the store or the rules refused, in words; "" when none.
    Q_PROPERTY(QString saveError READ saveError WRITE setSaveError NOTIFY saveErrorChanged)

public:
    explicit ContainerSettingsModel(QObject* parent = nullptr);
    ~ContainerSettingsModel() override;

    AppServices* services() const { return services_; }
    void setServices(AppServices* services);
    bool active() const { return active_; }
    void setActive(bool active);
    QVariantList rows() const;
    int count() const { return static_cast<int>(list_.size()); }
    ContainerEntryFields* editing() { return &editing_; }
    bool isShowingEditor() const { return showingEditor_; }
    void setShowingEditor(bool showing);
    QString deletedName() const;
    bool canUndo() const { return deleted_.has_value(); }
    QString saveError() const { return saveError_; }
    void setSaveError(const QString& error);

    // Reads the list again.
    Q_INVOKABLE void refresh();
    // Opens the sheet on the entry at `row`.
    Q_INVOKABLE void edit(int row);
    // Stores the sheet's values; true when stored (the sheet may close).
    Q_INVOKABLE bool saveEdit();
    // Removes the entry at `row`, which undoRemove puts back for a while.
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE void undoRemove();
    // Stores an entry as the browser's popup does (viewport as in
    // ViewportText.h); for the render scenes and tests. True when stored.
    Q_INVOKABLE bool put(const QString& name, const QString& userAgent, const QString& viewport, bool own,
                         const QString& color);

    // How long a removal can be undone.
    static constexpr int undoMilliseconds = 8000;

signals:
    void servicesChanged();
    void activeChanged();
    void rowsChanged();
    void isShowingEditorChanged();
    void undoChanged();
    void saveErrorChanged();

private:
    // Shows the result's reason when it failed; true when ok.
    bool accepted(const ContainerResult& result);

    QPointer<AppServices> services_;
    std::unique_ptr<ContainerSettingsService> service_;
    std::vector<ContainerSetting> list_;
    ContainerEntryFields editing_;
    bool showingEditor_ = false;
    bool active_ = false;
    struct Deleted {
        ContainerSetting entry;
        std::size_t position;
    };
    std::optional<Deleted> deleted_;
    QString saveError_;
    QTimer watch_;
    QTimer undoTimer_;
};

} // namespace vesmara
