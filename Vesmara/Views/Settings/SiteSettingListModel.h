#pragma once

#include "Model/SiteSetting.h"
#include "Settings/SiteList.h"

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
//
// A stored list may hold entries that do nothing in the browser (an older
// version's or another writer's: siteEntryEffects); such a row says why in
// "doesNothingKey", the string-table key of the line the row shows under
// its user agent ("SiteSettings.DoesNothing.*", with siteLimit for %1), or
// the empty text for an entry that applies.
class SiteSettingListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the site list model owns its rows")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int siteLimit READ siteLimit CONSTANT)

public:
    // "viewport" is the case's name (ViewportText.h); "viewportNameKey"
    // the string-table key of its name, "" when the entry sets no viewport
    // (absent or `none`).
    enum Role { DomainRole = Qt::UserRole + 1, UserAgentRole, ViewportRole, ViewportNameKeyRole, DoesNothingKeyRole,
                OwnRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(rows_.size()); }
    static int siteLimit() { return static_cast<int>(kExtensionSiteLimit); }
    std::vector<SiteSetting> settings() const;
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
    struct Row {
        SiteSetting setting;
        SiteEntryEffect effect = SiteEntryEffect::applies;
    };
    RowAnnouncer announcer();
    std::vector<Row> rows_;
};

} // namespace vesmara
