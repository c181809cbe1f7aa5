#pragma once

#include "SiteSettingListModel.h"
#include "Views/SettingsViewState.h"

#include <QSortFilterProxyModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vesmara {

// The per-site list as the screen shows it: the rows of a
// SiteSettingListModel that match the search, in the order chosen. The
// search matches a row whose domain or user agent holds the text, in any
// letter case (an empty search matches every row); the order is the stored
// one (the order the entries were added) or by domain, in any letter case,
// entries of one domain in their stored order. Searching and sorting are
// one pass over the rows and one sort (no row is compared with every
// other), so a list of thousands stays quick.
class SiteSettingSortModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the site list owns its shown rows")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit SiteSettingSortModel(SiteSettingListModel& rows, QObject* parent = nullptr);

    QString searchText() const { return search_; }
    void setSearchText(const QString& text);
    SiteOrder order() const { return order_; }
    void setOrder(SiteOrder order);

    int count() const { return rowCount(); }
    // The entry shown at the row, or nothing when there is no such row.
    const SiteSetting* at(int row) const;
    // The row's roles by name (empty when there is no such row).
    Q_INVOKABLE QVariantMap get(int row) const;

signals:
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    SiteSettingListModel& rows_;
    QString search_;
    SiteOrder order_ = SiteOrder::added;
};

} // namespace vesmara
