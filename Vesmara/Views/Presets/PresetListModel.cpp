#include "PresetListModel.h"

#include "Views/Shared/RowSync.h"

#include "Platform/Bundle.h"
#include "Platform/Qt/ResourceBundle.h"

#include <algorithm>
#include <map>
#include <utility>

namespace vesmara {

namespace {

using Identity = std::pair<Uuid, int>;

std::vector<Identity> identities(const std::vector<Preset>& presets) {
    std::map<Uuid, int> seen;
    std::vector<Identity> result;
    result.reserve(presets.size());
    for (const auto& preset : presets) result.emplace_back(preset.id, seen[preset.id]++);
    return result;
}

bool sameContent(const Preset& a, const Preset& b) {
    return a.name == b.name && a.imageName == b.imageName && a.userAgent == b.userAgent && a.viewport == b.viewport &&
           a.source == b.source && a.sources == b.sources && a.isBuiltIn == b.isBuiltIn;
}

} // namespace

QString viewportCaption(const Preset& preset, const platform::Bundle& bundle) {
    if (!preset.viewport || *preset.viewport == Viewport::none) return {};
    return QString::fromStdString(localizedName(*preset.viewport, bundle));
}

QUrl presetImageUrl(const QString& imageName, const platform::Bundle& bundle) {
    if (imageName.isEmpty()) return {};
    return platform::qt::ResourceBundle(bundle).imageUrl(imageName);
}

int PresetListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant PresetListModel::data(const QModelIndex& index, int role) const {
    const Preset* preset = index.isValid() ? at(index.row()) : nullptr;
    if (!preset) return {};
    switch (role) {
    case IdRole: return QString::fromStdString(preset->id.text());
    case NameRole: return QString::fromStdString(preset->name);
    case DisplayNameRole:
        return QString::fromStdString(bundle_ ? displayName(*preset, *bundle_) : preset->name);
    case ImageNameRole: return QString::fromStdString(preset->imageName);
    case ImageUrlRole:
        return bundle_ ? presetImageUrl(QString::fromStdString(preset->imageName), *bundle_) : QUrl();
    case ViewportCaptionRole: return bundle_ ? viewportCaption(*preset, *bundle_) : QString();
    case UserAgentRole: return QString::fromStdString(preset->userAgent);
    default: return {};
    }
}

QHash<int, QByteArray> PresetListModel::roleNames() const {
    return {{IdRole, "presetId"},           {NameRole, "name"},         {DisplayNameRole, "displayName"},
            {ImageNameRole, "imageName"},   {ImageUrlRole, "imageUrl"}, {ViewportCaptionRole, "viewportCaption"},
            {UserAgentRole, "userAgent"}};
}

const Preset* PresetListModel::at(int row) const {
    if (row < 0 || row >= count()) return nullptr;
    return &rows_[static_cast<std::size_t>(row)];
}

QVariantMap PresetListModel::get(int row) const {
    QVariantMap result;
    if (!at(row)) return result;
    const auto roles = roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it)
        result.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return result;
}

int PresetListModel::indexOf(const QString& id) const {
    const auto uuid = Uuid::parse(id.toStdString());
    if (!uuid) return -1;
    for (std::size_t row = 0; row < rows_.size(); ++row)
        if (rows_[row].id == *uuid) return static_cast<int>(row);
    return -1;
}

void PresetListModel::setBundle(const platform::Bundle* bundle) {
    if (bundle == bundle_) return;
    bundle_ = bundle;
    if (count() > 0) emit dataChanged(index(0), index(count() - 1));
}

void PresetListModel::setPresets(const std::vector<Preset>& presets) {
    const int before = count();
    syncRows(rows_, identities(rows_), presets, identities(presets), sameContent, announcer());
    if (count() != before) emit countChanged();
}

RowAnnouncer PresetListModel::announcer() {
    return {[this](int row) { beginRemoveRows({}, row, row); }, [this] { endRemoveRows(); },
            [this](int row) { beginInsertRows({}, row, row); }, [this] { endInsertRows(); },
            [this](int from, int to) { beginMoveRows({}, from, from, {}, to); }, [this] { endMoveRows(); },
            [this](int row) { emit dataChanged(index(row), index(row)); }};
}

} // namespace vesmara
