#pragma once

#include "Model/Preset.h"

#include <QAbstractListModel>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vesmara {

struct RowAnnouncer;

namespace platform { class Bundle; }

// One list of the Presets screen, a row per preset. A new list is merged in
// row by row rather than reset, so a row keeps its delegate (and its swipe
// and focus) while its preset stays listed. Rows are identified by the
// preset's id (and, should a list hold one id twice, its occurrence).
class PresetListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the Presets screen's model owns its lists")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        DisplayNameRole,
        ImageNameRole,
        // The image asset named imageName, or an empty address when there is
        // none (then imageName is taken as a symbol name).
        ImageUrlRole,
        // The viewport's name for desktop, tablet and mobile; empty otherwise.
        ViewportCaptionRole,
        UserAgentRole,
    };

    explicit PresetListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(rows_.size()); }
    const std::vector<Preset>& presets() const { return rows_; }
    const Preset* at(int row) const;
    // The row's roles by name (empty when there is no such row).
    Q_INVOKABLE QVariantMap get(int row) const;
    // The first row of the preset with this id; -1 when there is none.
    Q_INVOKABLE int indexOf(const QString& id) const;

    // The bundle that names the rows and holds the images; must outlive
    // the list.
    void setBundle(const platform::Bundle* bundle);
    void setPresets(const std::vector<Preset>& presets);

signals:
    void countChanged();

private:
    RowAnnouncer announcer();
    std::vector<Preset> rows_;
    const platform::Bundle* bundle_ = nullptr;
};

// The viewport caption of a preset row: the viewport's name for desktop,
// tablet and mobile, nothing for `none` or no viewport.
QString viewportCaption(const Preset& preset, const platform::Bundle& bundle);
// The image asset a preset's icon draws, or an empty address when the
// bundle has no image of that name.
QUrl presetImageUrl(const QString& imageName, const platform::Bundle& bundle);

} // namespace vesmara
