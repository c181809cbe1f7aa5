#pragma once

#include "Model/EditorMode.h"
#include "SiteSettingFields.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vesmara {

// The site-setting editor sheet. It edits its caller's draft (the sheet's
// SiteSettingFields) and never writes a store itself: confirming hands the
// entry to the draft's committer (the settings service), and only a stored
// entry sets the save flag and closes the sheet. The domain can be changed
// in both modes, with the same checks, which are the service's alone: a
// domain naming a listed site (refused as duplicateDomain) shows the
// duplicate-domain alert; one
// that matches no site the no-site alert ("SiteSettings.Matches.None", the
// line under the field); an edited entry that another writer removed
// meanwhile the removed alert, which offers to add the edit again; a store
// that refuses shows the save-error alert with its reason. In every case
// the sheet stays open with everything as typed.
class SiteSettingEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "new" or "edit"; set once by the caller.
    Q_PROPERTY(QString mode READ modeText WRITE setModeText NOTIFY modeChanged)
    Q_PROPERTY(vesmara::SiteSettingFields* fields READ fields WRITE setFields NOTIFY fieldsChanged)
    Q_PROPERTY(bool showDuplicateError READ showDuplicateError WRITE setShowDuplicateError NOTIFY
                   showDuplicateErrorChanged)
    // A domain that matches no site was refused.
    Q_PROPERTY(bool showNoSiteError READ showNoSiteError WRITE setShowNoSiteError NOTIFY showNoSiteErrorChanged)
    // The edited entry was gone when the edit was saved (addAgain() offers
    // to store it as a new entry).
    Q_PROPERTY(bool showRemovedError READ showRemovedError WRITE setShowRemovedError NOTIFY
                   showRemovedErrorChanged)
    Q_PROPERTY(QString titleKey READ titleKey NOTIFY modeChanged)
    // The text of the confirm button where the system has no standard one.
    Q_PROPERTY(QString confirmKey READ confirmKey NOTIFY modeChanged)
    // False while the domain or the user agent is the empty text.
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY canConfirmChanged)
    // What the typed domain matches in the browser, for the line under the
    // field: the text key ("SiteSettings.Matches.Name" with domainMatchHost
    // for %1, "SiteSettings.Matches.Address", "SiteSettings.Matches.None"),
    // empty while nothing is typed. The domain itself stays as typed.
    Q_PROPERTY(QString domainMatchKey READ domainMatchKey NOTIFY domainMatchChanged)
    Q_PROPERTY(QString domainMatchHost READ domainMatchHost NOTIFY domainMatchChanged)
    // Why the last save did not reach the store; empty when it did. Setting
    // it to the empty text closes the alert.
    Q_PROPERTY(QString saveError READ saveError WRITE setSaveError NOTIFY saveErrorChanged)

public:
    explicit SiteSettingEditorModel(QObject* parent = nullptr);

    EditorMode mode() const { return mode_; }
    void setMode(EditorMode mode);
    QString modeText() const;
    void setModeText(const QString& text);

    SiteSettingFields* fields() const { return fields_; }
    void setFields(SiteSettingFields* fields);

    bool showDuplicateError() const { return showDuplicateError_; }
    void setShowDuplicateError(bool showing);
    bool showNoSiteError() const { return showNoSiteError_; }
    void setShowNoSiteError(bool showing);
    bool showRemovedError() const { return showRemovedError_; }
    void setShowRemovedError(bool showing);

    QString titleKey() const;
    QString confirmKey() const;
    bool canConfirm() const;
    QString domainMatchKey() const;
    QString domainMatchHost() const;
    QString saveError() const { return saveError_; }
    void setSaveError(const QString& error);

    // Sets the caller's save flag to false and asks to be dismissed.
    Q_INVOKABLE void cancel();
    // Stores the entry through the fields' committer: stored, the save flag
    // is set and the sheet asks to be dismissed; gone meanwhile (an edited
    // entry another writer removed), the removed alert shows; refused, the
    // matching alert.
    Q_INVOKABLE void save();
    // The removed alert's "Add Again": stores the edit as a new entry
    // through the fields (SiteSettingFields::addAgain), with the outcomes of
    // save().
    Q_INVOKABLE void addAgain();

signals:
    void modeChanged();
    void fieldsChanged();
    void showDuplicateErrorChanged();
    void showNoSiteErrorChanged();
    void showRemovedErrorChanged();
    void canConfirmChanged();
    void saveErrorChanged();
    void domainMatchChanged();
    // The sheet should close now.
    void dismissRequested();

private:
    EditorMode mode_ = EditorMode::new_;
    QPointer<SiteSettingFields> fields_;
    void finish(const SettingsResult& result);

    bool showDuplicateError_ = false;
    bool showNoSiteError_ = false;
    bool showRemovedError_ = false;
    QString saveError_;
};

} // namespace vesmara
