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
template <typename Rows, typename Domain>
std::vector<Identity> identities(const Rows& rows, Domain domainOf) {
    std::map<std::string, int> seen;
    std::vector<Identity> result;
    result.reserve(rows.size());
    for (const auto& row : rows) {
        const std::string& domain = domainOf(row);
        result.emplace_back(domain, seen[domain]++);
    }
    return result;
}

QString doesNothingKey(SiteEntryEffect effect) {
    switch (effect) {
    case SiteEntryEffect::applies: return {};
    case SiteEntryEffect::matchesNoSite: return QStringLiteral("SiteSettings.DoesNothing.NoSite");
    case SiteEntryEffect::userAgentNotOneLine: return QStringLiteral("SiteSettings.DoesNothing.UserAgent");
    case SiteEntryEffect::sameSiteAsEarlier: return QStringLiteral("SiteSettings.DoesNothing.SameSite");
    case SiteEntryEffect::beyondLimit: return QStringLiteral("SiteSettings.DoesNothing.BeyondLimit");
    }
    return {};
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
    case ViewportNameKeyRole: {
        if (!setting->viewport || *setting->viewport == Viewport::none) return QString();
        const std::string_view raw = rawValue(*setting->viewport);
        return QStringLiteral("Viewport.") + QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    }
    case DoesNothingKeyRole: return doesNothingKey(rows_[static_cast<std::size_t>(index.row())].effect);
    case OwnRole: return setting->own;
    default: return {};
    }
}

QHash<int, QByteArray> SiteSettingListModel::roleNames() const {
    return {{DomainRole, "domain"},
            {UserAgentRole, "userAgent"},
            {ViewportRole, "viewport"},
            {ViewportNameKeyRole, "viewportNameKey"},
            {DoesNothingKeyRole, "doesNothingKey"},
            {OwnRole, "own"}};
}

const SiteSetting* SiteSettingListModel::at(int row) const {
    if (row < 0 || row >= count()) return nullptr;
    return &rows_[static_cast<std::size_t>(row)].setting;
}

std::vector<SiteSetting> SiteSettingListModel::settings() const {
    std::vector<SiteSetting> result;
    result.reserve(rows_.size());
    for (const auto& row : rows_) result.push_back(row.setting);
    return result;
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
    // What each entry does depends on the others: a row's line changes when
    // the earlier entry for its site goes.
    const auto effects = siteEntryEffects(settings);
    std::vector<Row> wanted;
    wanted.reserve(settings.size());
    for (std::size_t i = 0; i < settings.size(); ++i) wanted.push_back({settings[i], effects[i]});
    auto domainOf = [](const Row& row) -> const std::string& { return row.setting.domain; };
    auto sameContent = [](const Row& a, const Row& b) {
        return a.setting.domain == b.setting.domain && a.setting.userAgent == b.setting.userAgent &&
               a.setting.viewport == b.setting.viewport && a.setting.own == b.setting.own && a.effect == b.effect;
    };
    syncRows(rows_, identities(rows_, domainOf), wanted, identities(wanted, domainOf), sameContent, announcer());
    if (count() != before) emit countChanged();
}

RowAnnouncer SiteSettingListModel::announcer() {
    return {[this](int row) { beginRemoveRows({}, row, row); }, [this] { endRemoveRows(); },
            [this](int row) { beginInsertRows({}, row, row); }, [this] { endInsertRows(); },
            [this](int from, int to) { beginMoveRows({}, from, from, {}, to); }, [this] { endMoveRows(); },
            [this](int row) { emit dataChanged(index(row), index(row)); }};
}

} // namespace vesmara
