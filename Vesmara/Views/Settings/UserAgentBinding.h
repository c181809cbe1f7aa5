#pragma once

#include "Model/Viewport.h"
#include "Settings/SettingsService.h"
#include "ViewportText.h"

#include <functional>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

namespace vesmara {

// A user agent and an optional viewport that belong to a screen (its own
// fields, or a stored setting) and that the editing sections change in place.
// The sections hold one of these instead of a copy, so every keystroke and
// every pick lands in the owner at once.
class UserAgentBinding : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("bindings are handed out by the screen models")
    Q_PROPERTY(QString userAgent READ userAgentText WRITE setUserAgentText NOTIFY userAgentChanged)
    // In the form of ViewportText.h: "" (absent), "desktop", "tablet",
    // "mobile" or "none".
    Q_PROPERTY(QString viewport READ viewportString WRITE setViewportString NOTIFY viewportChanged)

public:
    using QObject::QObject;

    virtual std::string userAgent() const = 0;
    virtual void setUserAgent(const std::string& userAgent) = 0;
    virtual std::optional<Viewport> viewport() const = 0;
    virtual void setViewport(std::optional<Viewport> viewport) = 0;

    QString userAgentText() const { return QString::fromStdString(userAgent()); }
    void setUserAgentText(const QString& text) { setUserAgent(text.toStdString()); }
    QString viewportString() const { return viewportText(viewport()); }
    void setViewportString(const QString& text) { setViewport(viewportFromText(text)); }

signals:
    void userAgentChanged();
    void viewportChanged();
};

// The pending values of one site-setting sheet, kept in the caller's fields
// (SettingsViewState's new-entry or edit fields) and edited in place by the
// site-setting editor. The caller also says how the pending entry is
// stored (the committer): the editor asks for that when the user confirms,
// and the answer decides whether the sheet closes.
class SiteSettingFields : public UserAgentBinding {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the settings screen hands out its sheets' fields")
    Q_PROPERTY(QString domain READ domainText WRITE setDomainText NOTIFY domainChanged)
    Q_PROPERTY(bool shouldSave READ shouldSave WRITE setShouldSave NOTIFY shouldSaveChanged)
    // "The browser's own": the site presents the browser as it is; the user
    // agent and viewport stay as typed but are not stored.
    Q_PROPERTY(bool own READ own WRITE setOwn NOTIFY ownChanged)
    // The values differ from what the sheet started from (markUnedited).
    Q_PROPERTY(bool isEdited READ isEdited NOTIFY isEditedChanged)

public:
    struct Fields {
        std::string* domain;
        std::string* userAgent;
        std::optional<Viewport>* viewport;
        bool* shouldSave;
        bool* own;
    };

    // The fields must outlive this object.
    explicit SiteSettingFields(Fields fields, QObject* parent = nullptr);

    std::string domain() const { return *fields_.domain; }
    // One line: line breaks and other control characters are dropped.
    void setDomain(const std::string& domain);
    QString domainText() const { return QString::fromStdString(domain()); }
    void setDomainText(const QString& text) { setDomain(text.toStdString()); }
    bool shouldSave() const { return *fields_.shouldSave; }
    void setShouldSave(bool shouldSave);
    bool own() const { return *fields_.own; }
    void setOwn(bool own);

    std::string userAgent() const override { return *fields_.userAgent; }
    void setUserAgent(const std::string& userAgent) override;
    std::optional<Viewport> viewport() const override { return *fields_.viewport; }
    void setViewport(std::optional<Viewport> viewport) override;

    // To be called after the owner changed the fields behind this object's
    // back (a commit resets them, a row tap fills them).
    void fieldsReplaced();

    // What the values are compared with for isEdited: the empty entry at
    // first, the values as they are when this is called.
    void markUnedited();
    void markUnedited(const std::string& domain, const std::string& userAgent, std::optional<Viewport> viewport,
                      bool own = false);
    bool isEdited() const { return isEdited_; }

    using Committer = std::function<SettingsResult()>;
    void setCommitter(Committer committer) { committer_ = std::move(committer); }
    bool hasCommitter() const { return static_cast<bool>(committer_); }
    // Stores the pending entry through the caller; ok when there is no
    // committer (nothing to store here).
    SettingsResult commit() const { return committer_ ? committer_() : SettingsResult(); }
    // For an edit whose entry was removed meanwhile (commit() answered
    // notFound): how the caller stores the pending entry as a new one.
    // Without one, notFound again.
    void setAddAgain(Committer addAgain) { addAgain_ = std::move(addAgain); }
    SettingsResult addAgain() const {
        return addAgain_ ? addAgain_() : SettingsResult(SettingsResult::Status::notFound);
    }
    // The same for QML (what the editor does when the user confirms): true
    // when stored, and then the save flag is set.
    Q_INVOKABLE bool save();
    // Empties the domain, the user agent and the viewport (edits thrown away).
    Q_INVOKABLE void clear();

signals:
    void domainChanged();
    void shouldSaveChanged();
    void ownChanged();
    void isEditedChanged();

private:
    void updateEdited();

    Fields fields_;
    std::string baselineDomain_;
    std::string baselineUserAgent_;
    std::optional<Viewport> baselineViewport_;
    bool baselineOwn_ = false;
    bool isEdited_ = false;
    Committer committer_;
    Committer addAgain_;
};

} // namespace vesmara
