#pragma once

#include "Model/SiteSetting.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vesmara {

struct RowAnnouncer;

// The per-site list as the Settings screen shows it, one row per entry in
// stored order. A new list is merged in row by row rather than reset, so a
// row keeps its identity (and its delegate, with the delegate's icon state)
// while its domain stays in the list. Rows are identified by domain; when an
// outside writer stored one domain twice, by domain and occurrence.
class SiteSettingListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the settings screen model owns its list")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { DomainRole = Qt::UserRole + 1, UserAgentRole, ViewportRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(rows_.size()); }
    const std::vector<SiteSetting>& settings() const { return rows_; }
    // The entry shown at the row, or nothing when there is no such row.
    const SiteSetting* at(int row) const;
    // The row's roles by name (empty when there is no such row).
    Q_INVOKABLE QVariantMap get(int row) const;

    // Makes the rows equal to the list: rows whose identity is gone are
    // removed, new ones inserted, moved ones moved, changed ones updated.
    void setSettings(const std::vector<SiteSetting>& settings);

signals:
    void countChanged();

private:
    RowAnnouncer announcer();
    std::vector<SiteSetting> rows_;
};

} // namespace vesmara
