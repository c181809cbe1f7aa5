#include "SiteSettingListModel.h"

#include "ViewportText.h"

#include <algorithm>
#include <map>
#include <utility>

namespace vesmara {

namespace {

using Identity = std::pair<std::string, int>;

// Each entry's domain with the number of earlier entries of the same domain.
std::vector<Identity> identities(const std::vector<SiteSetting>& settings) {
    std::map<std::string, int> seen;
    std::vector<Identity> result;
    result.reserve(settings.size());
    for (const auto& setting : settings) result.emplace_back(setting.domain, seen[setting.domain]++);
    return result;
}

bool sameContent(const SiteSetting& a, const SiteSetting& b) {
    return a.domain == b.domain && a.userAgent == b.userAgent && a.viewport == b.viewport;
}

} // namespace

int SiteSettingListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant SiteSettingListModel::data(const QModelIndex& index, int role) const {
    const SiteSetting* setting = index.isValid() ? at(index.row()) : nullptr;
    if (!setting) return {};
    switch (role) {
    case DomainRole: return QString::fromStdString(setting->domain);
    case UserAgentRole: return QString::fromStdString(setting->userAgent);
    case ViewportRole: return viewportText(setting->viewport);
    default: return {};
    }
}

QHash<int, QByteArray> SiteSettingListModel::roleNames() const {
    return {{DomainRole, "domain"}, {UserAgentRole, "userAgent"}, {ViewportRole, "viewport"}};
}

const SiteSetting* SiteSettingListModel::at(int row) const {
    if (row < 0 || row >= count()) return nullptr;
    return &rows_[static_cast<std::size_t>(row)];
}

QVariantMap SiteSettingListModel::get(int row) const {
    QVariantMap result;
    if (!at(row)) return result;
    const auto roles = roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it)
        result.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return result;
}

void SiteSettingListModel::setSettings(const std::vector<SiteSetting>& settings) {
    const int before = count();
    const auto wanted = identities(settings);

    // Rows whose identity is gone, from the end so the indexes hold.
    auto current = identities(rows_);
    for (int row = count() - 1; row >= 0; --row) {
        const auto& identity = current[static_cast<std::size_t>(row)];
        if (std::find(wanted.begin(), wanted.end(), identity) != wanted.end()) continue;
        beginRemoveRows({}, row, row);
        rows_.erase(rows_.begin() + row);
        current.erase(current.begin() + row);
        endRemoveRows();
    }

    // Then the wanted order, row by row: what is already further down moves
    // up, what is missing is inserted, and changed values are updated.
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const int row = static_cast<int>(i);
        const auto found = std::find(current.begin() + row, current.end(), wanted[i]);
        if (found == current.end()) {
            beginInsertRows({}, row, row);
            rows_.insert(rows_.begin() + row, settings[i]);
            current.insert(current.begin() + row, wanted[i]);
            endInsertRows();
            continue;
        }
        const int from = static_cast<int>(found - current.begin());
        if (from != row) {
            beginMoveRows({}, from, from, {}, row);
            std::rotate(rows_.begin() + row, rows_.begin() + from, rows_.begin() + from + 1);
            std::rotate(current.begin() + row, current.begin() + from, current.begin() + from + 1);
            endMoveRows();
        }
        if (!sameContent(rows_[i], settings[i])) {
            rows_[i] = settings[i];
            emit dataChanged(index(row), index(row));
        }
    }
    if (count() != before) emit countChanged();
}

} // namespace vesmara
