#include "SiteSettingEditorModel.h"

#include "Settings/SiteMatch.h"

namespace vesmara {

SiteSettingEditorModel::SiteSettingEditorModel(QObject* parent) : QObject(parent) {}

void SiteSettingEditorModel::setMode(EditorMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    emit modeChanged();
}

QString SiteSettingEditorModel::modeText() const {
    return mode_ == EditorMode::edit ? QStringLiteral("edit") : QStringLiteral("new");
}

void SiteSettingEditorModel::setModeText(const QString& text) {
    setMode(text == u"edit" ? EditorMode::edit : EditorMode::new_);
}

void SiteSettingEditorModel::setFields(SiteSettingFields* fields) {
    if (fields == fields_) return;
    if (fields_) disconnect(fields_, nullptr, this, nullptr);
    fields_ = fields;
    if (fields_) {
        connect(fields_, &SiteSettingFields::domainChanged, this, &SiteSettingEditorModel::canConfirmChanged);
        connect(fields_, &SiteSettingFields::domainChanged, this, &SiteSettingEditorModel::domainMatchChanged);
        connect(fields_, &UserAgentBinding::userAgentChanged, this, &SiteSettingEditorModel::canConfirmChanged);
        connect(fields_, &SiteSettingFields::ownChanged, this, &SiteSettingEditorModel::canConfirmChanged);
    }
    emit fieldsChanged();
    emit canConfirmChanged();
    emit domainMatchChanged();
}

QString SiteSettingEditorModel::domainMatchKey() const {
    if (!fields_ || fields_->domain().empty()) return {};
    switch (siteMatch(fields_->domain()).kind) {
    case SiteMatch::Kind::nameAndNamesUnderIt: return QStringLiteral("SiteSettings.Matches.Name");
    case SiteMatch::Kind::addressOnly: return QStringLiteral("SiteSettings.Matches.Address");
    case SiteMatch::Kind::none: break;
    }
    return QStringLiteral("SiteSettings.Matches.None");
}

QString SiteSettingEditorModel::domainMatchHost() const {
    if (!fields_) return {};
    return QString::fromStdString(siteMatch(fields_->domain()).shownHost);
}

void SiteSettingEditorModel::setShowDuplicateError(bool showing) {
    if (showing == showDuplicateError_) return;
    showDuplicateError_ = showing;
    emit showDuplicateErrorChanged();
}

void SiteSettingEditorModel::setShowNoSiteError(bool showing) {
    if (showing == showNoSiteError_) return;
    showNoSiteError_ = showing;
    emit showNoSiteErrorChanged();
}

void SiteSettingEditorModel::setShowRemovedError(bool showing) {
    if (showing == showRemovedError_) return;
    showRemovedError_ = showing;
    emit showRemovedErrorChanged();
}

QString SiteSettingEditorModel::titleKey() const {
    return mode_ == EditorMode::edit ? QStringLiteral("ViewTitle.SiteSettings.Edit")
                                     : QStringLiteral("ViewTitle.SiteSettings.New");
}

QString SiteSettingEditorModel::confirmKey() const {
    return mode_ == EditorMode::edit ? QStringLiteral("Shared.Save") : QStringLiteral("Shared.Add");
}

bool SiteSettingEditorModel::canConfirm() const {
    return fields_ && !fields_->domain().empty() && (fields_->own() || !fields_->userAgent().empty());
}

void SiteSettingEditorModel::cancel() {
    if (fields_) fields_->setShouldSave(false);
    emit dismissRequested();
}

void SiteSettingEditorModel::setSaveError(const QString& error) {
    if (error == saveError_) return;
    saveError_ = error;
    emit saveErrorChanged();
}

void SiteSettingEditorModel::save() {
    if (fields_) finish(fields_->commit());
}

void SiteSettingEditorModel::addAgain() {
    if (fields_) finish(fields_->addAgain());
}

void SiteSettingEditorModel::finish(const SettingsResult& result) {
    switch (result.status()) {
    case SettingsResult::Status::ok:
        fields_->setShouldSave(true);
        emit dismissRequested();
        return;
    case SettingsResult::Status::duplicateDomain:
        setShowDuplicateError(true);
        return;
    case SettingsResult::Status::noSiteMatched:
        setShowNoSiteError(true);
        return;
    case SettingsResult::Status::notFound:
        setShowRemovedError(true);
        return;
    case SettingsResult::Status::storageError:
    case SettingsResult::Status::invalidUserAgent:
    case SettingsResult::Status::invalidDomain:
        setSaveError(QString::fromStdString(result.reason()));
        return;
    case SettingsResult::Status::emptyDomain:
    case SettingsResult::Status::emptyUserAgent:
        // The confirm button is off for these; nothing to do.
        return;
    }
}

} // namespace vesmara
