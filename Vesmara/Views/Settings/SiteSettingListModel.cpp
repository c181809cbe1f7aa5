#include "SiteSettingListModel.h"

#include "Views/Shared/RowSync.h"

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
    syncRows(rows_, identities(rows_), settings, identities(settings), sameContent, announcer());
    if (count() != before) emit countChanged();
}

RowAnnouncer SiteSettingListModel::announcer() {
    return {[this](int row) { beginRemoveRows({}, row, row); }, [this] { endRemoveRows(); },
            [this](int row) { beginInsertRows({}, row, row); }, [this] { endInsertRows(); },
            [this](int from, int to) { beginMoveRows({}, from, from, {}, to); }, [this] { endMoveRows(); },
            [this](int row) { emit dataChanged(index(row), index(row)); }};
}

} // namespace vesmara
