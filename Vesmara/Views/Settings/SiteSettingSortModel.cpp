#include "SiteSettingSortModel.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace vesmara {

namespace {

unsigned char lowered(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// Negative, zero or positive as `a` sorts before, with or after `b`, in any
// letter case of the ASCII letters (a domain's other letters by their
// UTF-8 bytes, which is their code points' order).
int compareIgnoringCase(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = lowered(static_cast<unsigned char>(a[i]));
        const unsigned char y = lowered(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

} // namespace

SiteSettingSortModel::SiteSettingSortModel(SiteSettingListModel& rows, QObject* parent)
    : QSortFilterProxyModel(parent), rows_(rows) {
    setSourceModel(&rows_);
    setDynamicSortFilter(true);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &SiteSettingSortModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &SiteSettingSortModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &SiteSettingSortModel::countChanged);
}

void SiteSettingSortModel::setSearchText(const QString& text) {
    if (text == search_) return;
    search_ = text;
    invalidateFilter();
}

void SiteSettingSortModel::setOrder(SiteOrder order) {
    if (order == order_) return;
    order_ = order;
    // Column 0 sorted by lessThan (by domain), or -1: the source's order.
    sort(order_ == SiteOrder::domain ? 0 : -1);
}

const SiteSetting* SiteSettingSortModel::at(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    return rows_.at(mapToSource(index(row, 0)).row());
}

QVariantMap SiteSettingSortModel::get(int row) const {
    if (!at(row)) return {};
    return rows_.get(mapToSource(index(row, 0)).row());
}

bool SiteSettingSortModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (search_.isEmpty()) return true;
    const SiteSetting* setting = rows_.at(sourceRow);
    if (!setting) return false;
    return QString::fromStdString(setting->domain).contains(search_, Qt::CaseInsensitive) ||
           QString::fromStdString(setting->userAgent).contains(search_, Qt::CaseInsensitive);
}

bool SiteSettingSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const SiteSetting* a = rows_.at(left.row());
    const SiteSetting* b = rows_.at(right.row());
    if (a && b && order_ == SiteOrder::domain)
        if (const int order = compareIgnoringCase(a->domain, b->domain); order != 0) return order < 0;
    return left.row() < right.row();
}

} // namespace vesmara
