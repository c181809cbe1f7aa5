#pragma once

#include "Transfer/SettingsTransfer.h"
#include "Views/App/AppServices.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

namespace vesmara {

// The state behind the More tab's "Export Settings…", "Import Settings…"
// and "Restore a Backup…": the import preview sheet (what the file changes,
// merge or replace), the list of backups, and the undo offer after an
// import (as for a deleted site: a toast and Ctrl+Z). The work itself is
// the app's SettingsTransfer.
class SettingsTransferModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesmara::AppServices* services READ services WRITE setServices NOTIFY servicesChanged)
    // The preview sheet is open; setting it false closes it (as cancel does).
    Q_PROPERTY(bool isShowingPreview READ isShowingPreview WRITE setShowingPreview NOTIFY previewChanged)
    // The file's name, and whether it is a backup being put back (then
    // everything is replaced: no choice).
    Q_PROPERTY(QString fileName READ fileName NOTIFY previewChanged)
    Q_PROPERTY(bool restoring READ restoring NOTIFY previewChanged)
    // "merge" or "replace"; changing it works out the preview again.
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY previewChanged)
    // What the import changes: [{title, summary, rows: [{kind, title,
    // detail, accessibleName}]}] with kind "added", "changed" or "removed".
    Q_PROPERTY(QVariantList sections READ sections NOTIFY previewChanged)
    Q_PROPERTY(int changeCount READ changeCount NOTIFY previewChanged)
    // The sheet of backups is open, and the backups it lists:
    // [{name, date, reason}], newest first.
    Q_PROPERTY(bool isShowingBackups READ isShowingBackups WRITE setShowingBackups NOTIFY backupsChanged)
    Q_PROPERTY(QVariantList backups READ backups NOTIFY backupsChanged)
    // What is wrong with the file chosen (each problem on a line); empty
    // when nothing is. Setting it empty closes its alert.
    Q_PROPERTY(QString problems READ problems WRITE setProblems NOTIFY problemsChanged)
    // Said after an export (where it went, what could not be read).
    Q_PROPERTY(QString notice READ notice WRITE setNotice NOTIFY noticeChanged)
    // Why the last change did not reach the store or the disk.
    Q_PROPERTY(QString saveError READ saveError WRITE setSaveError NOTIFY saveErrorChanged)
    // The undo offer after an import: its text, empty when there is none.
    Q_PROPERTY(QString undoText READ undoText NOTIFY undoChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoChanged)
    // How long the offer stays, in milliseconds (a backup brings the state
    // back later too).
    Q_PROPERTY(int undoInterval READ undoInterval WRITE setUndoInterval NOTIFY undoChanged)
    // The file the export dialog proposes: "vesmara-settings-<date>.json"
    // in the documents folder.
    Q_PROPERTY(QUrl suggestedFile READ suggestedFile CONSTANT)

public:
    explicit SettingsTransferModel(QObject* parent = nullptr);

    AppServices* services() const { return services_; }
    void setServices(AppServices* services);
    bool isShowingPreview() const { return plan_.has_value(); }
    void setShowingPreview(bool showing);
    QString fileName() const { return fileName_; }
    bool restoring() const { return plan_ && plan_->fromBackup; }
    QString mode() const;
    void setMode(const QString& mode);
    QVariantList sections() const { return sections_; }
    int changeCount() const { return plan_ ? static_cast<int>(plan_->diff.changes.size()) : 0; }
    bool isShowingBackups() const { return showingBackups_; }
    void setShowingBackups(bool showing);
    QVariantList backups() const { return backups_; }
    QString problems() const { return problems_; }
    void setProblems(const QString& problems);
    QString notice() const { return notice_; }
    void setNotice(const QString& notice);
    QString saveError() const { return saveError_; }
    void setSaveError(const QString& error);
    QString undoText() const { return undoText_; }
    bool canUndo() const { return undo_.has_value(); }
    int undoInterval() const { return undoTimer_.interval(); }
    void setUndoInterval(int milliseconds);
    static QUrl suggestedFile();

    // Writes everything the user made to the file (a local file address).
    Q_INVOKABLE void exportTo(const QUrl& file);
    // Reads the file and opens the preview, or says what is wrong with it.
    Q_INVOKABLE void prepareImport(const QUrl& file);
    // The same for the backup at this row of `backups`.
    Q_INVOKABLE void prepareRestore(int row);
    // Imports as previewed (a backup first); the preview closes and the
    // undo offer shows. A refusal is shown as saveError and keeps the sheet.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();
    // Puts back what the last import changed.
    Q_INVOKABLE void undoImport();
    Q_INVOKABLE void dismissUndo();
    Q_INVOKABLE void refreshBackups();

signals:
    void servicesChanged();
    void previewChanged();
    void backupsChanged();
    void problemsChanged();
    void noticeChanged();
    void saveErrorChanged();
    void undoChanged();
    // An import or its undo changed the store (screens that read it once
    // read it again).
    void storeChanged();

private:
    QString text(const char* key) const;
    void plan(std::optional<ImportMode> mode = std::nullopt);
    void showPlan(ImportPlan plan);
    void buildSections();

    QPointer<AppServices> services_;
    std::string fileText_;
    QString fileName_;
    bool fromBackup_ = false;
    ImportMode mode_ = ImportMode::merge;
    std::optional<ImportPlan> plan_;
    QVariantList sections_;
    bool showingBackups_ = false;
    QVariantList backups_;
    std::vector<Backup> backupFiles_;
    QString problems_;
    QString notice_;
    QString saveError_;
    QString undoText_;
    std::optional<StoredRows> undo_;
    QTimer undoTimer_;
};

} // namespace vesmara
