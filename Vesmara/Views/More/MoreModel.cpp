#include "MoreModel.h"

#include "FailedSources.h"

#include "Model/AutomaticUpdates.h"

#include <QDateTime>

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
    case CurrentUserAgentRole: return QString::fromStdString(update.currentUserAgent);
    case UpdatedUserAgentRole: return QString::fromStdString(update.updatedUserAgent);
    case CurrentUserAgentMarkedRole:
    case UpdatedUserAgentMarkedRole: {
        const auto marked = markedUserAgents(update.currentUserAgent, update.updatedUserAgent, markColor_);
        return role == CurrentUserAgentMarkedRole ? marked.first : marked.second;
    }
    case AlsoUpdatesRole: {
        const auto it = alsoUpdates_.find(update.presetName);
        return it == alsoUpdates_.end() ? QStringList() : it->second;
    }
    default: return {};
    }
}

QHash<int, QByteArray> PresetUpdateListModel::roleNames() const {
    return {{PresetNameRole, "presetName"},
            {ImageNameRole, "imageName"},
            {CurrentVersionRole, "currentVersion"},
            {UpdatedVersionRole, "updatedVersion"},
            {IsDowngradeRole, "isDowngrade"},
            {CurrentUserAgentRole, "currentUserAgent"},
            {UpdatedUserAgentRole, "updatedUserAgent"},
            {CurrentUserAgentMarkedRole, "currentUserAgentMarked"},
            {UpdatedUserAgentMarkedRole, "updatedUserAgentMarked"},
            {AlsoUpdatesRole, "alsoUpdates"}};
}

QVariantMap PresetUpdateListModel::get(int row) const {
    QVariantMap result;
    if (row < 0 || row >= count()) return result;
    const auto roles = roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it)
        result.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return result;
}

void PresetUpdateListModel::setUpdates(const std::vector<updates::PendingPresetUpdate>& wanted,
                                       const std::map<std::string, QStringList>& alsoUpdates) {
    const auto alsoBefore = alsoUpdates_;
    alsoUpdates_ = alsoUpdates;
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
        auto also = [&](const std::map<std::string, QStringList>& map) {
            const auto it = map.find(wanted[i].presetName);
            return it == map.end() ? QStringList() : it->second;
        };
        if (!(rows_[i] == wanted[i]) || also(alsoBefore) != also(alsoUpdates_)) {
            rows_[i] = wanted[i];
            emit dataChanged(index(row), index(row));
        }
    }
    updateAllCount_ = static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const updates::PendingPresetUpdate& u) { return !u.isDowngrade; }));
    if (count() != before || updateAllCount_ != updateAllBefore) emit countChanged();
}

// --- Review ------------------------------------------------------------------

namespace {

QString escaped(std::string_view text) { return QString::fromStdString(std::string(text)).toHtmlEscaped(); }

std::vector<std::string_view> tokens(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// One pair of texts with the stretch between their common start and end
// marked.
std::pair<QString, QString> markedStretch(std::string_view a, std::string_view b, const QString& open,
                                          const QString& close) {
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    // Whole numbers are marked: "144" → "148", not "4" → "8".
    auto inNumber = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
    while (prefix > 0 && inNumber(a[prefix - 1])) --prefix;
    while (suffix > 0 && inNumber(a[a.size() - suffix])) --suffix;
    auto mark = [&](std::string_view text) {
        const std::string_view middle = text.substr(prefix, text.size() - prefix - suffix);
        return escaped(text.substr(0, prefix)) + (middle.empty() ? QString() : open + escaped(middle) + close) +
               escaped(text.substr(text.size() - suffix));
    };
    return {mark(a), mark(b)};
}

} // namespace

std::pair<QString, QString> markedUserAgents(const std::string& before, const std::string& after,
                                             const QString& markColor) {
    const QString open = QStringLiteral("<b><font color=\"%1\">").arg(markColor);
    const QString close = QStringLiteral("</font></b>");
    const auto a = tokens(before), b = tokens(after);
    if (a.size() != b.size()) return markedStretch(before, after, open, close);
    QString first, second;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const QString space = i ? QStringLiteral(" ") : QString();
        if (a[i] == b[i]) {
            first += space + escaped(a[i]);
            second += space + escaped(b[i]);
            continue;
        }
        const auto [x, y] = markedStretch(a[i], b[i], open, close);
        first += space + x;
        second += space + y;
    }
    return {first, second};
}

QStringList followedNames(const std::vector<settings::FollowedSetting>& followed) {
    QStringList names;
    for (const auto& setting : followed) names << (setting.global ? QString() : QString::fromStdString(setting.domain));
    names.removeDuplicates();
    return names;
}

void PresetUpdateListModel::setMarkColor(const QString& color) {
    if (color == markColor_) return;
    markColor_ = color;
    emit markColorChanged();
    if (count() > 0) emit dataChanged(index(0), index(count() - 1));
}

// --- MoreModel -------------------------------------------------------------

constexpr int defaultUndoMilliseconds = 8000;

MoreModel::MoreModel(QObject* parent) : QObject(parent) {
    undoTimer_.setSingleShot(true);
    undoTimer_.setInterval(defaultUndoMilliseconds);
    connect(&undoTimer_, &QTimer::timeout, this, &MoreModel::dismissUndo);
}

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
    std::vector<updates::PendingPresetUpdate> pending;
    std::map<std::string, QStringList> also;
    updateAllAlsoUpdates_.clear();
    if (services_) {
        auto& updater = services_->updater();
        pending = updater.pendingUpdates();
        for (const auto& update : pending) also[update.presetName] = followedNames(updater.settingsThatWouldFollow(update));
        updateAllAlsoUpdates_ = followedNames(updater.settingsThatWouldFollowAll());
    }
    updates_.setUpdates(pending, also);
    emit updaterChanged();
    // An automatic run applies through the same updater.
    emit automaticUpdatesChanged();
}

bool MoreModel::isAutomaticUpdatesEnabled() const {
    return services_ && services_->sharedDefaults().boolean(automatic::enabledKey);
}

void MoreModel::setAutomaticUpdatesEnabled(bool enabled) {
    if (!services_ || enabled == isAutomaticUpdatesEnabled()) return;
    auto& store = services_->sharedDefaults();
    auto written = store.transaction([&](platform::KeyValueStore& inside) { return inside.setBool(enabled, automatic::enabledKey); });
    if (written) written = store.synchronize();
    report(written);
    emit automaticUpdatesChanged();
}

QStringList MoreModel::automaticUpdateHistory() const {
    QStringList lines;
    if (!services_) return lines;
    for (const auto& entry : automatic::history(services_->sharedDefaults())) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(entry.date.time_since_epoch()).count();
        const QString when = QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        if (!entry.preset.empty())
            lines << QStringLiteral("%1  %2: %3 \u2192 %4")
                         .arg(when, QString::fromStdString(entry.preset), QString::fromStdString(entry.from),
                              QString::fromStdString(entry.to));
        else if (!entry.failed.empty())
            lines << QStringLiteral("%1  \u26a0 %2").arg(when, QString::fromStdString(entry.failed));
        else
            lines << QStringLiteral("%1  \u2013").arg(when);
    }
    return lines;
}

bool MoreModel::checkFailed() const { return services_ && services_->updater().lastCheckFailed(); }

QString MoreModel::checkFailures() const {
    if (!services_) return {};
    QStringList lines;
    for (const auto& failure : services_->updater().sourceFailures())
        lines << QString::fromStdString(failure.source + ": " + failure.reason);
    return lines.join(u'\n');
}

QStringList MoreModel::undoPresetNames() const {
    QStringList names;
    for (const auto& update : applied_.updates) names << QString::fromStdString(update.presetName);
    return names;
}

void MoreModel::setUndoInterval(int milliseconds) {
    if (milliseconds == undoTimer_.interval()) return;
    undoTimer_.setInterval(milliseconds);
    emit undoChanged();
}

void MoreModel::offerUndo(updates::AppliedUpdates applied) {
    applied_ = std::move(applied);
    if (applied_.empty()) return;
    undoTimer_.start();
    emit undoChanged();
}

void MoreModel::undoApply() {
    if (!services_ || applied_.empty()) return;
    undoTimer_.stop();
    const auto applied = std::move(applied_);
    applied_ = {};
    emit undoChanged();
    if (!report(services_->updater().undo(applied))) return;
    reloadPresets();
    watchUpdater();
}

void MoreModel::dismissUndo() {
    undoTimer_.stop();
    if (applied_.empty()) return;
    applied_ = {};
    emit undoChanged();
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
    updates::AppliedUpdates applied;
    if (!report(services_->updater().applyUpdate(*it, &applied))) return;
    reloadPresets();
    offerUndo(std::move(applied));
}

void MoreModel::applyAllUpdates() {
    if (!services_) return;
    const auto pending = services_->updater().pendingUpdates();
    if (std::all_of(pending.begin(), pending.end(), [](const updates::PendingPresetUpdate& u) { return u.isDowngrade; }))
        return;
    updates::AppliedUpdates applied;
    if (!report(services_->updater().applyAllUpdates(&applied))) return;
    reloadPresets();
    offerUndo(std::move(applied));
}

void MoreModel::openSourceRepository() {
    lastOpenedUrl_ = sourceRepositoryUrl();
    if (opensExternally_) QDesktopServices::openUrl(lastOpenedUrl_);
    emit opened();
}

} // namespace vesmara
