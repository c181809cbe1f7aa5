#include "PresetsModel.h"

#include "Platform/Bundle.h"
#include "PresetValue.h"
#include "Presets/PresetStore.h"

#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace vesmara {

namespace {
constexpr int defaultUndoMilliseconds = 6000;
constexpr int watchIntervalMilliseconds = 1000;
} // namespace

bool presetMatchesSearch(const Preset& preset, const QString& text, const platform::Bundle* bundle) {
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty()) return true;
    const QString userAgent = QString::fromStdString(preset.userAgent);
    QStringList fields{QString::fromStdString(preset.name), userAgent};
    if (bundle) fields << QString::fromStdString(displayName(preset, *bundle));
    if (userAgent.contains(QLatin1Char('%'))) fields << QString::fromStdString(fillPlaceholders(preset.userAgent));
    return std::all_of(words.begin(), words.end(), [&](const QString& word) {
        return std::any_of(fields.begin(), fields.end(),
                           [&](const QString& field) { return field.contains(word, Qt::CaseInsensitive); });
    });
}

PresetsModel::PresetsModel(QObject* parent) : QObject(parent) {
    undoTimer_.setSingleShot(true);
    undoTimer_.setInterval(defaultUndoMilliseconds);
    connect(&undoTimer_, &QTimer::timeout, this, &PresetsModel::dismissUndo);
    // The library tells its observers (recompute) when it changed.
    watch_.setInterval(watchIntervalMilliseconds);
    connect(&watch_, &QTimer::timeout, this, [this] {
        if (auto* library = store()) library->refresh();
    });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive && active_) reload();
        });
}

PresetsModel::~PresetsModel() { watch(nullptr); }

void PresetsModel::setServices(AppServices* services) {
    if (services == services_) return;
    services_ = services;
    const platform::Bundle* bundle = services ? &services->bundle() : nullptr;
    for (auto* list : {&builtIn_, &custom_, &hidden_}) list->setBundle(bundle);
    watch(store());
    recompute();
    emit servicesChanged();
}

void PresetsModel::watch(PresetStore* store) {
    // The library outlives the screens; it is only ever left when the
    // services change or the screen goes.
    if (watched_ && services_)
        for (auto id : observers_) watched_->removeObserver(id);
    observers_.clear();
    watched_ = store;
    if (!store) return;
    observers_.push_back(store->observePresets([this] { recompute(); }));
    observers_.push_back(store->observeHiddenPresetNames([this] { recompute(); }));
}

void PresetsModel::recompute() {
    PresetStore* library = store();
    if (!library) {
        for (auto* list : {&builtIn_, &custom_, &hidden_}) list->setPresets({});
        return;
    }
    std::vector<Preset> visible;
    for (auto& preset : library->visibleBuiltInPresets())
        if (!preset.userAgent.empty()) visible.push_back(std::move(preset));
    std::vector<Preset> hidden;
    for (auto& preset : library->builtInPresets())
        if (library->hiddenPresetNames().contains(preset.name)) hidden.push_back(std::move(preset));
    std::vector<Preset> custom = library->customPresets();
    // The search keeps what it finds, in the library's order.
    const platform::Bundle* bundle = services_ ? &services_->bundle() : nullptr;
    for (auto* list : {&visible, &custom, &hidden})
        std::erase_if(*list, [&](const Preset& preset) { return !presetMatchesSearch(preset, searchText_, bundle); });
    builtIn_.setPresets(visible);
    custom_.setPresets(custom);
    hidden_.setPresets(hidden);

    // A change that kept unreadable custom presets says so once.
    const auto& kept = library->keptCopy();
    if (!kept.empty() && kept != keptCopySeen_) setKeptCopy(QString::fromStdString(kept.string()));
    keptCopySeen_ = kept;
}

bool PresetsModel::report(const platform::StoreResult& result) {
    if (result.ok()) return true;
    setSaveError(QString::fromStdString(result.reason()));
    return false;
}

void PresetsModel::setSelectedTab(const QString& tab) {
    if (tab == selectedTab_ || (tab != QLatin1String("visible") && tab != QLatin1String("hidden"))) return;
    selectedTab_ = tab;
    emit selectedTabChanged();
}

void PresetsModel::setShowingNewPreset(bool showing) {
    if (showing == isShowingNewPreset_) return;
    isShowingNewPreset_ = showing;
    emit isShowingNewPresetChanged();
}

void PresetsModel::setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    recompute();
    emit searchTextChanged();
}

void PresetsModel::setSaveError(const QString& error) {
    if (error == saveError_) return;
    saveError_ = error;
    emit saveErrorChanged();
}

void PresetsModel::setKeptCopy(const QString& path) {
    if (path == keptCopy_) return;
    keptCopy_ = path;
    emit keptCopyChanged();
}

void PresetsModel::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active_) {
        reload();
        watch_.start();
    } else {
        watch_.stop();
    }
    emit activeChanged();
}

void PresetsModel::reload() {
    if (auto* library = store()) report(library->reloadPresets());
}

void PresetsModel::hide(int row) {
    const Preset* preset = builtIn_.at(row);
    if (!preset || !store()) return;
    report(store()->hidePreset(Preset(*preset)));
}

void PresetsModel::unhide(int row) {
    const Preset* preset = hidden_.at(row);
    if (!preset || !store()) return;
    report(store()->unhidePreset(std::string(preset->name)));
}

void PresetsModel::deleteCustom(const QVariantList& rows) {
    PresetStore* library = store();
    if (!library) return;
    // The list as shown, taken once before anything changes.
    const std::vector<Preset> shown = custom_.presets();
    std::set<int> positions;
    for (const auto& row : rows)
        if (row.toInt() >= 0 && static_cast<std::size_t>(row.toInt()) < shown.size()) positions.insert(row.toInt());
    if (positions.empty()) return;

    for (int position : positions) {
        const Preset& preset = shown[static_cast<std::size_t>(position)];
        // The preset it stood in front of in the whole list (a search may
        // show only some), for undo (which puts the latest deletion back
        // first, so a run of deleted rows comes back in order).
        std::optional<Uuid> before;
        const std::vector<Preset> all = library->customPresets();
        const auto at = std::find_if(all.begin(), all.end(), [&](const Preset& p) { return p.id == preset.id; });
        if (at != all.end() && at + 1 != all.end()) before = (at + 1)->id;
        if (!report(library->removeCustomPresets({preset.id}))) break;
        deleted_.push_back({preset, before});
    }
    if (!deleted_.empty()) undoTimer_.start();
    emit undoChanged();
}

void PresetsModel::undoDelete() {
    PresetStore* library = store();
    if (!library || deleted_.empty()) return;
    undoTimer_.stop();
    // Latest first, so each one finds the preset it stood in front of.
    while (!deleted_.empty()) {
        const Deleted entry = deleted_.back();
        if (!report(library->restoreCustomPreset(entry.preset, entry.before))) break;
        deleted_.pop_back();
    }
    deleted_.clear();
    emit undoChanged();
}

void PresetsModel::dismissUndo() {
    undoTimer_.stop();
    if (deleted_.empty()) return;
    deleted_.clear();
    emit undoChanged();
}

void PresetsModel::setUndoInterval(int milliseconds) {
    if (milliseconds == undoTimer_.interval()) return;
    undoTimer_.setInterval(milliseconds);
    emit undoChanged();
}

QString PresetsModel::undoText() const {
    if (deleted_.empty() || !services_) return {};
    const auto& bundle = services_->bundle();
    if (deleted_.size() == 1)
        return QString::fromStdString(bundle.localizedString("Presets.Deleted"))
            .arg(QString::fromStdString(displayName(deleted_.front().preset, bundle)));
    return QString::fromStdString(bundle.localizedString("Presets.DeletedCount")).arg(deleted_.size());
}

QVariant PresetsModel::presetWithId(const QString& id) const {
    const PresetStore* library = store();
    const auto uuid = Uuid::parse(id.toStdString());
    if (!library || !uuid) return {};
    for (const auto& preset : library->presets())
        if (preset.id == *uuid) return presetVariant(preset);
    return {};
}

void PresetsModel::copyUserAgent(const QString& id) {
    if (auto preset = presetFromVariant(presetWithId(id)))
        pasteboard_.setText(QString::fromStdString(fillPlaceholders(preset->userAgent)));
}

} // namespace vesmara
