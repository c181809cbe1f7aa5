#pragma once

#include "Settings/SettingsService.h"
#include "UserAgentBinding.h"
#include "Views/SettingsViewState.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <string>

namespace vesmara {

// One site-setting sheet's pending entry, as the site-setting editor edits
// it: a SiteSettingDraft this object owns and makes observable. The list
// screen that opens the sheet says how the pending entry is stored (the
// committer); the editor asks for that when the user confirms, and the
// answer decides whether the sheet closes.
class SiteSettingFields : public UserAgentBinding {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the site list hands out its sheets' fields")
    Q_PROPERTY(QString domain READ domainText WRITE setDomainText NOTIFY domainChanged)
    Q_PROPERTY(bool shouldSave READ shouldSave WRITE setShouldSave NOTIFY shouldSaveChanged)
    // "The browser's own": the site presents the browser as it is; the user
    // agent and viewport stay as typed but are not stored.
    Q_PROPERTY(bool own READ own WRITE setOwn NOTIFY ownChanged)
    // The values differ from what the sheet started from (markUnedited).
    Q_PROPERTY(bool isEdited READ isEdited NOTIFY isEditedChanged)

public:
    explicit SiteSettingFields(QObject* parent = nullptr) : UserAgentBinding(parent) {}

    const SiteSettingDraft& draft() const { return draft_; }
    // The pending entry as the editor shows it.
    const SiteSetting& entry() const { return draft_.entry; }

    std::string domain() const { return draft_.entry.domain; }
    // One line: line breaks and other control characters are dropped.
    void setDomain(const std::string& domain);
    QString domainText() const { return QString::fromStdString(domain()); }
    void setDomainText(const QString& text) { setDomain(text.toStdString()); }
    bool shouldSave() const { return draft_.shouldSave; }
    void setShouldSave(bool shouldSave);
    bool own() const { return draft_.entry.own; }
    void setOwn(bool own);

    std::string userAgent() const override { return draft_.entry.userAgent; }
    void setUserAgent(const std::string& userAgent) override;
    std::optional<Viewport> viewport() const override { return draft_.entry.viewport; }
    void setViewport(std::optional<Viewport> viewport) override;

    bool isShowing() const { return draft_.isShowing(); }
    // Opens or closes the sheet's draft (SiteSettingDraft::setShowing) and
    // announces what closing cleared.
    void setShowing(bool showing);
    // Fills the draft with a stored entry to edit, opens it and takes it as
    // the unedited state.
    void edit(const SiteSetting& stored);

    // What the values are compared with for isEdited: the empty entry at
    // first, the values as they are when this is called.
    void markUnedited();
    bool isEdited() const { return isEdited_; }

    using Committer = std::function<SettingsResult(const SiteSettingDraft& draft)>;
    void setCommitter(Committer committer) { committer_ = std::move(committer); }
    // Stores the pending entry through the list; ok when there is no
    // committer (nothing to store here).
    SettingsResult commit() const { return committer_ ? committer_(draft_) : SettingsResult(); }
    // For an edit whose entry was removed meanwhile (commit() answered
    // notFound): how the list stores the pending entry as a new one.
    // Without one, notFound again.
    void setAddAgain(Committer addAgain) { addAgain_ = std::move(addAgain); }
    SettingsResult addAgain() const {
        return addAgain_ ? addAgain_(draft_) : SettingsResult(SettingsResult::Status::notFound);
    }
    // The same for QML: true when stored, and then the save flag is set.
    Q_INVOKABLE bool save();
    // Empties the domain, the user agent and the viewport (edits thrown away).
    Q_INVOKABLE void clear();

signals:
    void domainChanged();
    void shouldSaveChanged();
    void ownChanged();
    void isEditedChanged();

private:
    void announceAll();
    void updateEdited();

    SiteSettingDraft draft_;
    SiteSetting baseline_;
    bool isEdited_ = false;
    Committer committer_;
    Committer addAgain_;
};

} // namespace vesmara
