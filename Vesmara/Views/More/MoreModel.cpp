#include "MoreModel.h"

#include "FailedSources.h"

#include <QDesktopServices>
#include <QStringList>

#include <algorithm>

#ifndef VESMARA_SOURCE_REPOSITORY_URL
#define VESMARA_SOURCE_REPOSITORY_URL ""
#endif

namespace vesmara {

// --- PresetUpdateListModel -------------------------------------------------

int PresetUpdateListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant PresetUpdateListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const auto& update = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case PresetNameRole: return QString::fromStdString(update.presetName);
    case ImageNameRole: return QString::fromStdString(update.imageName);
    case CurrentVersionRole: return QString::fromStdString(update.currentVersion);
    case UpdatedVersionRole: return QString::fromStdString(update.updatedVersion);
    case IsDowngradeRole: return update.isDowngrade;
    default: return {};
    }
}

QHash<int, QByteArray> PresetUpdateListModel::roleNames() const {
    return {{PresetNameRole, "presetName"},
            {ImageNameRole, "imageName"},
            {CurrentVersionRole, "currentVersion"},
            {UpdatedVersionRole, "updatedVersion"},
            {IsDowngradeRole, "isDowngrade"}};
}

QVariantMap PresetUpdateListModel::get(int row) const {
    QVariantMap result;
    if (row < 0 || row >= count()) return result;
    const auto roles = roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it)
        result.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return result;
}

void PresetUpdateListModel::setUpdates(const std::vector<updates::PendingPresetUpdate>& wanted) {
    const int before = count();
    const int updateAllBefore = updateAllCount_;
    auto sameName = [](const std::string& name) {
        return [&name](const updates::PendingPresetUpdate& u) { return u.presetName == name; };
    };

    // Rows whose preset is no longer pending, from the end so the indexes hold.
    for (int row = count() - 1; row >= 0; --row) {
        const auto& name = rows_[static_cast<std::size_t>(row)].presetName;
        if (std::any_of(wanted.begin(), wanted.end(), sameName(name))) continue;
        beginRemoveRows({}, row, row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
    }
    // Then the wanted order, row by row: rows further down move up, new
    // ones are inserted, changed ones updated.
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const int row = static_cast<int>(i);
        const auto found = std::find_if(rows_.begin() + row, rows_.end(), sameName(wanted[i].presetName));
        if (found == rows_.end()) {
            beginInsertRows({}, row, row);
            rows_.insert(rows_.begin() + row, wanted[i]);
            endInsertRows();
            continue;
        }
        const int from = static_cast<int>(found - rows_.begin());
        if (from != row) {
            beginMoveRows({}, from, from, {}, row);
            std::rotate(rows_.begin() + row, rows_.begin() + from, rows_.begin() + from + 1);
            endMoveRows();
        }
        if (!(rows_[i] == wanted[i])) {
            rows_[i] = wanted[i];
            emit dataChanged(index(row), index(row));
        }
    }
    updateAllCount_ = static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const updates::PendingPresetUpdate& u) { return !u.isDowngrade; }));
    if (count() != before || updateAllCount_ != updateAllBefore) emit countChanged();
}

// --- MoreModel -------------------------------------------------------------

MoreModel::MoreModel(QObject* parent) : QObject(parent) {}

MoreModel::~MoreModel() {
    if (services_ && updaterObserver_) services_->updater().removeObserver(updaterObserver_);
}

void MoreModel::setServices(AppServices* services) {
    if (services == services_) return;
    if (services_ && updaterObserver_) services_->updater().removeObserver(updaterObserver_);
    updaterObserver_ = 0;
    services_ = services;
    if (services_) {
        // The updater tells its observers on the main thread (see AppGraph).
        updaterObserver_ = services_->updater().addObserver([this] { watchUpdater(); });
        // The toggle shows what is stored when the screen is made; showing
        // it writes nothing.
        readAutoRefresh();
    }
    watchUpdater();
    emit servicesChanged();
}

void MoreModel::readAutoRefresh() {
    if (!services_) return;
    const bool stored = services_->settings().autoRefreshEnabled();
    if (stored != autoRefresh_) {
        autoRefresh_ = stored;
        emit isAutoRefreshEnabledChanged();
    }
}

void MoreModel::watchUpdater() {
    updates_.setUpdates(services_ ? services_->updater().pendingUpdates()
                                  : std::vector<updates::PendingPresetUpdate>{});
    emit updaterChanged();
}

bool MoreModel::isChecking() const { return services_ && services_->updater().isChecking(); }

QString MoreModel::failedSources() const {
    if (!services_) return {};
    return QString::fromStdString(failedSourceNames(services_->updater().failedSources()));
}

QString MoreModel::rejectedVersions() const {
    if (!services_) return {};
    QStringList lines;
    for (const auto& rejected : services_->updater().rejectedVersions()) {
        std::string line = rejected.version + " from " + rejected.source;
        if (!rejected.presetName.empty()) line += " for " + rejected.presetName;
        lines << QString::fromStdString(line + ": " + rejected.reason);
    }
    return lines.join(u'\n');
}

void MoreModel::setAutoRefreshEnabled(bool enabled) {
    if (enabled == autoRefresh_ || !services_) return;
    const auto result = services_->settings().setAutoRefresh(enabled);
    if (result.ok()) {
        autoRefresh_ = enabled;
    } else {
        setSaveError(QString::fromStdString(result.reason()));
        // The toggle goes back to what is stored.
        autoRefresh_ = services_->settings().autoRefreshEnabled();
    }
    emit isAutoRefreshEnabledChanged();
}

void MoreModel::setSaveError(const QString& error) {
    if (error == saveError_) return;
    saveError_ = error;
    emit saveErrorChanged();
}

bool MoreModel::report(const platform::StoreResult& result) {
    if (result.ok()) return true;
    setSaveError(QString::fromStdString(result.reason()));
    return false;
}

QUrl MoreModel::sourceRepositoryUrl() { return QUrl(QStringLiteral(VESMARA_SOURCE_REPOSITORY_URL)); }

QString MoreModel::sourceRepositoryName() {
    // The path on the hosting service: "owner/name" of https://host/owner/name(.git).
    QString path = sourceRepositoryUrl().path();
    while (path.startsWith(u'/')) path.remove(0, 1);
    while (path.endsWith(u'/')) path.chop(1);
    if (path.endsWith(QLatin1String(".git"))) path.chop(4);
    return path;
}

void MoreModel::checkForUpdates() {
    if (services_) (void)services_->updater().checkForUpdates();
}

void MoreModel::reloadPresets() { report(services_->presets().reloadPresets()); }

void MoreModel::applyUpdate(const QString& presetName) {
    if (!services_) return;
    const auto pending = services_->updater().pendingUpdates();
    const std::string name = presetName.toStdString();
    const auto it = std::find_if(pending.begin(), pending.end(),
                                 [&](const updates::PendingPresetUpdate& u) { return u.presetName == name; });
    if (it == pending.end()) return;
    if (!report(services_->updater().applyUpdate(*it))) return;
    reloadPresets();
}

void MoreModel::applyAllUpdates() {
    if (!services_) return;
    const auto pending = services_->updater().pendingUpdates();
    if (std::all_of(pending.begin(), pending.end(), [](const updates::PendingPresetUpdate& u) { return u.isDowngrade; }))
        return;
    if (!report(services_->updater().applyAllUpdates())) return;
    reloadPresets();
}

void MoreModel::openSourceRepository() {
    lastOpenedUrl_ = sourceRepositoryUrl();
    if (opensExternally_) QDesktopServices::openUrl(lastOpenedUrl_);
    emit opened();
}

} // namespace vesmara
