/*
 * Moves settings between the store and JSON files, with a preview before a change and a timed undo
 * after it. An import or a restore keeps the file's text in memory, plans it and turns the plan's
 * differences into titled sections of rows for the screen. Nothing is applied until the plan is
 * confirmed; then the state from before is held for undo and the preview is closed. The file text,
 * mode and backup flag together decide how a plan is made, so they are set before planning. The
 * backup list must be filled before one of its rows can be restored.
 */
#include "SettingsTransferModel.h"

#include "Model/UnreadableData.h"
#include "Model/Viewport.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QLocale>

namespace vesmara {
namespace {

using Kind = SettingsChange::Kind;
using Part = SettingsChange::Part;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The local file a chooser named: Qt's own dialog may give a bare path
// without the file scheme.
std::optional<QString> localPath(const QUrl& file) {
    if (file.isLocalFile()) return file.toLocalFile();
    if (file.scheme().isEmpty() && file.path().startsWith(QLatin1Char('/'))) return file.path();
    return std::nullopt;
}

// Fixed words for the rows' "kind" value, not translated; the wording a user hears comes from the
// Transfer.Kind keys in buildSections. The switch has no default, so a compiler can warn when a
// new kind is not handled.
QString kindWord(Kind kind) {
    switch (kind) {
    case Kind::added: return QStringLiteral("added");
    case Kind::changed: return QStringLiteral("changed");
    case Kind::removed: return QStringLiteral("removed");
    }
    return {};
}

} // namespace

constexpr int defaultUndoMilliseconds = 10000;

// Running out of time and dismissing by hand both end in dismissUndo, so the offer is cleared in
// one place.
SettingsTransferModel::SettingsTransferModel(QObject* parent) : QObject(parent) {
    undoTimer_.setSingleShot(true);
    undoTimer_.setInterval(defaultUndoMilliseconds);
    connect(&undoTimer_, &QTimer::timeout, this, &SettingsTransferModel::dismissUndo);
}

// Changing the interval while the timer runs starts the countdown over with the new length.
void SettingsTransferModel::setUndoInterval(int milliseconds) {
    if (milliseconds == undoTimer_.interval()) return;
    undoTimer_.setInterval(milliseconds);
    emit undoChanged();
}

void SettingsTransferModel::setServices(AppServices* services) {
    if (services_ == services) return;
    services_ = services;
    emit servicesChanged();
}

// Until the services are set, the key itself stands in for the text.
QString SettingsTransferModel::text(const char* key) const {
    return services_ ? qs(services_->bundle().localizedString(key)) : QString::fromUtf8(key);
}

QString SettingsTransferModel::mode() const {
    return mode_ == ImportMode::replace ? QStringLiteral("replace") : QStringLiteral("merge");
}

// Any word but "replace" means merge. With a preview open, the kept file text is planned again in
// the new mode and showPlan sends the signal; otherwise it is sent here. A restore ignores the
// change, because planRestore takes no mode.
void SettingsTransferModel::setMode(const QString& mode) {
    const auto wanted = mode == QLatin1String("replace") ? ImportMode::replace : ImportMode::merge;
    if (wanted == mode_ || fromBackup_) return;
    mode_ = wanted;
    if (plan_) plan(wanted);
    else emit previewChanged();
}

// Only closing has an effect: a preview opens when a plan succeeds, so setting true does nothing.
void SettingsTransferModel::setShowingPreview(bool showing) {
    if (!showing) cancel();
}

// The list is read before the flag changes, so it is already filled when the screen learns that it
// shows. Setting true again still reads the backups afresh.
void SettingsTransferModel::setShowingBackups(bool showing) {
    if (showing) refreshBackups();
    if (showingBackups_ == showing) return;
    showingBackups_ = showing;
    emit backupsChanged();
}

// An equal text sends no signal, so the same problem is announced a second time only if the text
// was cleared in between.
void SettingsTransferModel::setProblems(const QString& problems) {
    if (problems_ == problems) return;
    problems_ = problems;
    emit problemsChanged();
}

void SettingsTransferModel::setNotice(const QString& notice) {
    if (notice_ == notice) return;
    notice_ = notice;
    emit noticeChanged();
}

void SettingsTransferModel::setSaveError(const QString& error) {
    if (saveError_ == error) return;
    saveError_ = error;
    emit saveErrorChanged();
}

// On 2 January 2027 the name is "vesmara-settings-2027-01-02.json". The home folder is used when
// the system names no documents folder or the named one does not exist.
QUrl SettingsTransferModel::suggestedFile() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    return QUrl::fromLocalFile(
        QDir(folder).filePath(QStringLiteral("vesmara-settings-%1.json").arg(QDate::currentDate().toString(Qt::ISODate))));
}

void SettingsTransferModel::exportTo(const QUrl& file) {
    const auto local = localPath(file);
    if (!services_ || !local) return;
    const auto written = services_->transfer().exportToFile(local->toStdString());
    if (!written.result) {
        setSaveError(qs(written.result.reason()));
        return;
    }
    QString notice = text("Transfer.Exported.Message").arg(*local);
    // The export itself succeeded here, so data that could not be read is added to the notice, one
    // paragraph per key, instead of being shown as an error.
    for (const auto& key : written.unreadable)
        notice += QStringLiteral("\n\n") + text("Transfer.Exported.Unreadable").arg(qs(unreadableDataName(key)));
    setNotice(notice);
}

// The file is read once and its text kept, so a later change of mode plans the same content even
// if the file has changed since. When reading fails, an earlier plan and its text stay as they
// were.
void SettingsTransferModel::prepareImport(const QUrl& file) {
    const auto local = localPath(file);
    if (!services_ || !local) return;
    const auto read = readSettingsFileText(std::filesystem::path(local->toStdString()));
    if (!read.text) {
        setProblems(qs(read.error));
        return;
    }
    fileText_ = *read.text;
    fileName_ = QFileInfo(*local).fileName();
    fromBackup_ = false;
    plan();
}

// `row` counts in both backupFiles_ and backups_, which refreshBackups fills in the same order; a
// row outside them is ignored.
void SettingsTransferModel::prepareRestore(int row) {
    if (!services_ || row < 0 || row >= static_cast<int>(backupFiles_.size())) return;
    const auto& backup = backupFiles_[static_cast<std::size_t>(row)];
    const auto read = readSettingsFileText(backup.path);
    if (!read.text) {
        setProblems(qs(read.error));
        return;
    }
    fileText_ = *read.text;
    // The preview is named by the date the list showed for this row, not by the backup's file
    // name.
    fileName_ = backups_[row].toMap().value(QStringLiteral("date")).toString();
    fromBackup_ = true;
    // Makes mode() report "replace" during a restore; the plan itself depends on fromBackup_.
    mode_ = ImportMode::replace;
    setShowingBackups(false);
    plan();
}

// Needs the services and fileText_ to be set. Without a mode given, mode_ counts; for a backup
// neither does.
void SettingsTransferModel::plan(std::optional<ImportMode> mode) {
    auto& transfer = services_->transfer();
    showPlan(fromBackup_ ? transfer.planRestore(fileText_) : transfer.plan(fileText_, mode.value_or(mode_)));
}

// A failed plan also drops the one shown before, so confirm cannot apply a plan that no longer
// matches the kept text.
void SettingsTransferModel::showPlan(ImportPlan planned) {
    if (!planned.ok()) {
        const bool wasShowing = plan_.has_value();
        plan_.reset();
        sections_.clear();
        if (wasShowing) emit previewChanged();
        QString said = qs(planned.problemText()).trimmed();
        // An empty text would report nothing, so a general message takes its place.
        setProblems(said.isEmpty() ? text("Transfer.Problems.Unknown") : said);
        return;
    }
    plan_ = std::move(planned);
    // Reads plan_, so it runs after the plan is stored and before the signal; listeners then find
    // plan and sections in step.
    buildSections();
    emit previewChanged();
}

// Sorts the changes in one pass into four sections, keeping the diff's order within each. Custom
// presets, edits of built-in ones, hidden presets and accepted updates share the last section.
void SettingsTransferModel::buildSections() {
    sections_.clear();
    if (!plan_) return;
    const auto& bundle = services_->bundle();
    // A raw value that names no known viewport is shown as Viewport::none.
    auto viewportName = [&](const std::string& raw) {
        const auto viewport = viewportFromRawValue(raw);
        return qs(localizedName(viewport.value_or(Viewport::none), bundle));
    };
    // An empty user agent gets its own wording, while an empty viewport is left out together with
    // the dot before it.
    auto withViewport = [&](const std::string& userAgent, const std::string& viewport) {
        QString detail = userAgent.empty() ? text("Transfer.NoUserAgent") : qs(userAgent);
        if (!viewport.empty()) detail += QStringLiteral(" \u00b7 ") + viewportName(viewport);
        return detail;
    };
    // `counts` is indexed by the numeric value of Kind and read below as added, changed, removed,
    // so the enumerators must keep the values 0, 1 and 2 in that order.
    struct Section {
        const char* titleKey;
        QVariantList rows;
        int counts[3] = {0, 0, 0};
    };
    Section global{"Transfer.Section.Global", {}}, sites{"Transfer.Section.Sites", {}},
        containers{"Transfer.Section.Containers", {}}, presets{"Transfer.Section.Presets", {}};
    // A site's or container's entry: the browser's own, or its user agent and viewport.
    auto entryDetail = [&](const SettingsChange& change, bool removed) {
        // A removed entry is described by what it was, an added or changed one by what it becomes.
        if (removed ? change.ownBefore : change.ownAfter) return text("Transfer.BrowsersOwn");
        return removed ? withViewport(change.before, change.viewportBefore) : withViewport(change.after, change.viewportAfter);
    };
    for (const auto& change : plan_->diff.changes) {
        const bool removed = change.kind == Kind::removed;
        QString title = qs(change.name);
        QString detail;
        Section* section = &presets;
        switch (change.part) {
        case Part::global: {
            section = &global;
            const auto& value = removed ? change.before : change.after;
            if (change.name == "userAgent") {
                title = text("Transfer.Global.UserAgent");
                detail = value.empty() ? text("Transfer.NoUserAgent") : qs(value);
            } else if (change.name == "viewport") {
                title = text("Transfer.Global.Viewport");
                detail = viewportName(value);
            } else {
                // Any global name other than the two above is treated as the automatic refresh,
                // and any value but "on" reads as off.
                title = text("Transfer.Global.AutoRefresh");
                detail = text(value == "on" ? "Transfer.On" : "Transfer.Off");
            }
            // Replaces the detail worked out above, so a removed global setting does not show its
            // old value.
            if (removed) detail = text("Transfer.Global.Removed");
            break;
        }
        case Part::site:
            section = &sites;
            detail = entryDetail(change, removed);
            break;
        case Part::container:
            section = &containers;
            detail = entryDetail(change, removed);
            break;
        case Part::customPreset:
            detail = removed ? withViewport(change.before, change.viewportBefore)
                             : withViewport(change.after, change.viewportAfter);
            break;
        case Part::builtInEdit:
            detail = text(removed ? "Transfer.BuiltInEdit.Removed" : "Transfer.BuiltInEdit");
            break;
        case Part::hiddenPreset:
            detail = text(removed ? "Transfer.Hidden.Removed" : "Transfer.Hidden.Added");
            break;
        case Part::acceptedUpdate:
            detail = removed ? text("Transfer.Update.Removed") : text("Transfer.Update").arg(qs(change.after));
            break;
        }
        const QString kind = kindWord(change.kind);
        const char* kindKey = change.kind == Kind::added     ? "Transfer.Kind.Added"
                              : change.kind == Kind::removed ? "Transfer.Kind.Removed"
                                                             : "Transfer.Kind.Changed";
        ++section->counts[static_cast<int>(change.kind)];
        // With the label "Added", the title "example.com" and the detail "Foo/1.0", the accessible
        // name is "Added: example.com, Foo/1.0".
        section->rows.push_back(QVariantMap{{QStringLiteral("kind"), kind},
                                            {QStringLiteral("title"), title},
                                            {QStringLiteral("detail"), detail},
                                            {QStringLiteral("accessibleName"),
                                             text(kindKey) + QStringLiteral(": ") + title + QStringLiteral(", ") + detail}});
    }
    // The sections come in this fixed order and empty ones are skipped. Zero counts are left out
    // too: 2 added, 0 changed and 1 removed give a summary of two parts.
    for (Section* section : {&global, &sites, &containers, &presets}) {
        if (section->rows.isEmpty()) continue;
        QStringList summary;
        if (section->counts[0]) summary << text("Transfer.Count.Added").arg(section->counts[0]);
        if (section->counts[1]) summary << text("Transfer.Count.Changed").arg(section->counts[1]);
        if (section->counts[2]) summary << text("Transfer.Count.Removed").arg(section->counts[2]);
        sections_.push_back(QVariantMap{{QStringLiteral("title"), text(section->titleKey)},
                                        {QStringLiteral("summary"), summary.join(QStringLiteral(", "))},
                                        {QStringLiteral("rows"), section->rows}});
    }
}

// The reason follows the plan, not the current mode_: a restore comes first, then replace, and a
// merge counts as a plain import. On failure the plan stays, so the preview remains open and can
// be confirmed again.
void SettingsTransferModel::confirm() {
    if (!services_ || !plan_) return;
    const bool restore = plan_->fromBackup;
    const auto reason = restore ? BackupReason::restore
                        : plan_->mode == ImportMode::replace ? BackupReason::replace
                                                             : BackupReason::import;
    auto imported = services_->transfer().apply(*plan_, reason);
    if (!imported.result) {
        setSaveError(qs(imported.result.reason()));
        return;
    }
    // The screens that show settings read the store again by themselves;
    // the library was refreshed by the import.
    undo_ = std::move(imported.before);
    // A further import overwrites the held state and restarts the countdown, so only the latest
    // one can be undone.
    undoText_ = text(restore ? "Transfer.Restored" : "Transfer.Imported");
    undoTimer_.start();
    emit undoChanged();
    // Closes the preview and returns the mode to merge before storeChanged, so listeners find this
    // model already settled.
    cancel();
    emit storeChanged();
}

// The text, flag and mode are reset before the check for a plan, because a failed plan leaves them
// set with no preview open.
void SettingsTransferModel::cancel() {
    fileText_.clear();
    fromBackup_ = false;
    mode_ = ImportMode::merge;
    if (!plan_) return;
    plan_.reset();
    sections_.clear();
    emit previewChanged();
}

// When the undo fails, the offer and its running countdown stay, so it can be tried again until
// the time is up.
void SettingsTransferModel::undoImport() {
    if (!services_ || !undo_) return;
    if (auto undone = services_->transfer().undo(*undo_); !undone) {
        setSaveError(qs(undone.reason()));
        return;
    }
    dismissUndo();
    emit storeChanged();
}

// Does nothing visible when no undo is on offer, so it can be called at any time without a
// needless signal.
void SettingsTransferModel::dismissUndo() {
    undoTimer_.stop();
    if (!undo_ && undoText_.isEmpty()) return;
    undo_.reset();
    undoText_.clear();
    emit undoChanged();
}

// Rebuilds the files and their display rows together, because prepareRestore uses one row number
// for both. Without services the earlier list stays.
void SettingsTransferModel::refreshBackups() {
    if (!services_) return;
    backupFiles_ = listBackups(services_->sharedDefaults());
    backups_.clear();
    const QLocale locale;
    for (const auto& backup : backupFiles_) {
        const auto time = QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(backup.takenAt.time_since_epoch()).count());
        // The reason's word completes the key, so the bundle needs an entry for each word; a
        // backup without a reason uses "Transfer.Backup.Reason.unknown".
        const std::string reasonKey =
            "Transfer.Backup.Reason." + std::string(backup.reason ? backupReasonWord(*backup.reason) : "unknown");
        backups_.push_back(QVariantMap{{QStringLiteral("name"), qs(backup.name())},
                                       {QStringLiteral("date"), locale.toString(time.toLocalTime().date(), QLocale::LongFormat) +
                                                                    QStringLiteral(", ") +
                                                                    locale.toString(time.toLocalTime().time(), QLocale::ShortFormat)},
                                       {QStringLiteral("reason"), text(reasonKey.c_str())}});
    }
    emit backupsChanged();
}

} // namespace vesmara
