/*
 * Keeps a list of container entries in step with the shared store and lets a sheet edit a copy of
 * one of them. Changes go through ContainerSettingsService, their results through accepted(), and
 * the list is then read back instead of being patched here. A one-second timer picks up what other
 * writers store while the model is active. A second timer limits how long the last removed entry,
 * kept with its position, can be put back.
 */
#include "ContainerSettingsModel.h"

#include "Model/UserAgentText.h"

namespace vesmara {

// Announces the fields even if they are equal to the old ones. Since entry and baseline now match,
// edited() sends its signal only if the previous values had been edited.
void ContainerEntryFields::reset(const ContainerSetting& entry) {
    entry_ = entry;
    baseline_ = entry;
    emit nameChanged();
    emit userAgentChanged();
    emit viewportChanged();
    emit ownChanged();
    edited();
}

void ContainerEntryFields::setOwn(bool own) {
    if (own == entry_.own) return;
    entry_.own = own;
    emit ownChanged();
    edited();
}

void ContainerEntryFields::setUserAgent(const std::string& userAgent) {
    // One line, as every user agent field takes it.
    auto text = withoutControlCharacters(userAgent);
    if (text == entry_.userAgent) return;
    entry_.userAgent = std::move(text);
    emit userAgentChanged();
    edited();
}

void ContainerEntryFields::setViewport(std::optional<Viewport> viewport) {
    // `none` and an absent viewport are held as one value, so choosing `none` on an entry without
    // a viewport does not count as an edit.
    if (viewport == Viewport::none) viewport.reset();
    if (viewport == entry_.viewport) return;
    entry_.viewport = viewport;
    emit viewportChanged();
    edited();
}

// Every setter calls this after its change, and it signals only when the answer flips. With a
// baseline of own = false, setOwn(true) signals, a user agent changed next does not, and undoing
// both signals once more, at the second undo.
void ContainerEntryFields::edited() {
    if (isEdited() == wasEdited_) return;
    wasEdited_ = isEdited();
    emit isEditedChanged();
}

// Neither timer runs yet: setActive starts the watch and remove starts the undo period.
ContainerSettingsModel::ContainerSettingsModel(QObject* parent) : QObject(parent) {
    watch_.setInterval(1000);
    connect(&watch_, &QTimer::timeout, this, &ContainerSettingsModel::refresh);
    undoTimer_.setSingleShot(true);
    undoTimer_.setInterval(undoMilliseconds);
    connect(&undoTimer_, &QTimer::timeout, this, [this] {
        deleted_.reset();
        emit undoChanged();
    });
}

ContainerSettingsModel::~ContainerSettingsModel() = default;

void ContainerSettingsModel::setServices(AppServices* services) {
    if (services == services_) return;
    services_ = services;
    service_ = services_ ? std::make_unique<ContainerSettingsService>(services_->sharedDefaults()) : nullptr;
    emit servicesChanged();
    refresh();
}

void ContainerSettingsModel::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active_) {
        // Reading at once spares the section up to a second of showing an old list.
        refresh();
        watch_.start();
    } else {
        watch_.stop();
    }
    emit activeChanged();
}

// Runs every second while active, so an unchanged list returns early and views bound to `rows` are
// not rebuilt for nothing. Without a service the list becomes empty.
void ContainerSettingsModel::refresh() {
    auto list = service_ ? service_->containers() : std::vector<ContainerSetting>{};
    if (list == list_) return;
    list_ = std::move(list);
    emit rowsChanged();
}

QVariantList ContainerSettingsModel::rows() const {
    QVariantList rows;
    for (const auto& entry : list_) {
        QString viewportKey;
        if (entry.viewport && *entry.viewport != Viewport::none)
            viewportKey = QStringLiteral("Viewport.") + QString::fromUtf8(rawValue(*entry.viewport).data(), static_cast<qsizetype>(rawValue(*entry.viewport).size()));
        rows.push_back(QVariantMap{{"name", QString::fromStdString(entry.name)},
                                   {"color", QString::fromStdString(entry.color)},
                                   {"userAgent", QString::fromStdString(entry.userAgent)},
                                   {"viewportNameKey", viewportKey},
                                   {"own", entry.own}});
    }
    return rows;
}

void ContainerSettingsModel::setShowingEditor(bool showing) {
    if (showing == showingEditor_) return;
    showingEditor_ = showing;
    emit isShowingEditorChanged();
}

QString ContainerSettingsModel::deletedName() const {
    return deleted_ ? QString::fromStdString(deleted_->entry.name) : QString();
}

void ContainerSettingsModel::setSaveError(const QString& error) {
    if (error == saveError_) return;
    saveError_ = error;
    emit saveErrorChanged();
}

// Two refusals get a wording of their own; the others show the reason that the result carries.
bool ContainerSettingsModel::accepted(const ContainerResult& result) {
    if (result) return true;
    std::string reason = result.reason();
    if (result.status() == ContainerResult::Status::emptyUserAgent)
        reason = "a container's entry needs a user agent, or the browser's own";
    else if (result.status() == ContainerResult::Status::notFound)
        reason = "the container has no entry any more";
    setSaveError(QString::fromStdString(reason));
    return false;
}

// The sheet works on a copy, so a refresh that replaces list_ while it is open leaves the pending
// values alone.
void ContainerSettingsModel::edit(int row) {
    if (row < 0 || row >= count()) return;
    editing_.reset(list_[static_cast<std::size_t>(row)]);
    setShowingEditor(true);
}

bool ContainerSettingsModel::saveEdit() {
    if (!service_) return false;
    const bool stored = accepted(service_->set(editing_.entry()));
    // The list is read again after a refusal too, while the sheet stays open with its values.
    refresh();
    if (stored) setShowingEditor(false);
    return stored;
}

void ContainerSettingsModel::remove(int row) {
    if (!service_ || row < 0 || row >= count()) return;
    // A copy is needed because refresh() replaces list_. The removal goes by name, so it does not
    // depend on the row still being the same in the store.
    const auto entry = list_[static_cast<std::size_t>(row)];
    if (accepted(service_->remove(entry.name))) {
        // Only the latest removal can be undone. If one entry is removed at 0 s and another at 5
        // s, the first is given up at 5 s and the second can be put back until 13 s, as start()
        // restarts the 8000 ms.
        deleted_ = Deleted{entry, static_cast<std::size_t>(row)};
        undoTimer_.start();
        emit undoChanged();
    }
    refresh();
}

void ContainerSettingsModel::undoRemove() {
    if (!deleted_ || !service_) return;
    undoTimer_.stop();
    // The offer is withdrawn before the store is asked, so a refused insertion shows its reason
    // but cannot be tried again.
    const auto entry = std::move(*deleted_);
    deleted_.reset();
    emit undoChanged();
    (void)accepted(service_->insert(entry.entry, entry.position));
    refresh();
}

bool ContainerSettingsModel::put(const QString& name, const QString& userAgent, const QString& viewport, bool own,
                                 const QString& color) {
    if (!service_) return false;
    // The values are matched to the fields of ContainerSetting by position, so their order here
    // must follow its declaration.
    const bool stored = accepted(service_->set(
        {name.toStdString(), userAgent.toStdString(), viewportFromText(viewport), own, color.toStdString()}));
    refresh();
    return stored;
}

} // namespace vesmara
