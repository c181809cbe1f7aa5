#include "SiteListModel.h"

#include "Views/SettingsViewState.h"

namespace vesmara {

namespace {
constexpr int defaultUndoMilliseconds = 6000;

SettingsResult noStore() { return {SettingsResult::Status::storageError, "no settings store"}; }
} // namespace

SiteListModel::SiteListModel(QObject* parent) : QObject(parent) {
    // The sheets' entries are stored when the user confirms; the editor
    // shows what went wrong, this screen what was kept.
    newFields_.setCommitter([this](const SiteSettingDraft& draft) { return add(draft.entry); });
    editFields_.setCommitter([this](const SiteSettingDraft& draft) -> SettingsResult {
        if (!service_) return noStore();
        auto result = service_->updateSite(draft.originalDomain, draft.entry);
        if (!result.keptCopy().empty()) setKeptCopy(QString::fromStdString(result.keptCopy().string()));
        return result;
    });
    // The edited entry was removed meanwhile: the edit as a new entry.
    editFields_.setAddAgain([this](const SiteSettingDraft& draft) { return add(draft.entry); });
    undoTimer_.setSingleShot(true);
    undoTimer_.setInterval(defaultUndoMilliseconds);
    connect(&undoTimer_, &QTimer::timeout, this, &SiteListModel::dismissUndo);
}

SiteListModel::SiteListModel(SettingsService& settings, QObject* parent) : SiteListModel(parent) {
    useService(&settings);
}

SiteListModel::~SiteListModel() = default;

void SiteListModel::setServices(AppServices* services) {
    if (services == services_) return;
    if (services_) disconnect(services_, nullptr, this, nullptr);
    services_ = services;
    if (services_) {
        connect(services_, &AppServices::siteIconLoaderChanged, this, &SiteListModel::faviconLoaderChanged);
        setSiteOrder(SettingsViewState(services_->standardDefaults()).siteOrder());
    }
    useService(services ? &services->settings() : nullptr);
    emit servicesChanged();
    emit faviconLoaderChanged();
}

void SiteListModel::useService(SettingsService* service) {
    service_ = service;
    refresh();
}

SettingsResult SiteListModel::add(const SiteSetting& entry) {
    if (!service_) return noStore();
    auto result = service_->addSite(entry);
    if (!result.keptCopy().empty()) setKeptCopy(QString::fromStdString(result.keptCopy().string()));
    if (result.ok() && result.siteCount() > kExtensionSiteLimit)
        setSaveError(QString::fromStdString("The per-site list now has " + std::to_string(result.siteCount()) +
                                            " entries; the browser extension applies only the first " +
                                            std::to_string(kExtensionSiteLimit) + "."));
    return result;
}

void SiteListModel::setSaveError(const QString& error) {
    if (error == saveError_) return;
    saveError_ = error;
    emit saveErrorChanged();
}

void SiteListModel::setKeptCopy(const QString& path) {
    if (path == keptCopy_) return;
    keptCopy_ = path;
    emit keptCopyChanged();
}

bool SiteListModel::report(const SettingsResult& result) {
    if (!result.keptCopy().empty()) setKeptCopy(QString::fromStdString(result.keptCopy().string()));
    if (result.status() != SettingsResult::Status::storageError) return true;
    setSaveError(QString::fromStdString(result.reason()));
    // Show what the store really holds.
    refresh();
    return false;
}

void SiteListModel::setSearchText(const QString& text) {
    if (text == shown_.searchText()) return;
    shown_.setSearchText(text);
    emit searchTextChanged();
}

void SiteListModel::setSiteOrder(SiteOrder order) {
    if (order == shown_.order()) return;
    shown_.setOrder(order);
    if (services_) (void)SettingsViewState(services_->standardDefaults()).setSiteOrder(order);
    emit siteOrderChanged();
}

QString SiteListModel::siteOrderText() const {
    return siteOrder() == SiteOrder::domain ? QStringLiteral("domain") : QStringLiteral("added");
}

void SiteListModel::setSiteOrderText(const QString& text) {
    setSiteOrder(text == u"domain" ? SiteOrder::domain : SiteOrder::added);
}

QObject* SiteListModel::faviconLoader() const { return services_ ? services_->siteIconLoader() : nullptr; }

void SiteListModel::setShowingNewSiteSettingView(bool showing) {
    if (showing == isShowingNewSiteSettingView()) return;
    newFields_.setShowing(showing);
    emit isShowingNewSiteSettingViewChanged();
    if (!showing) refresh();
}

void SiteListModel::setShowingEditSiteSettingView(bool showing) {
    if (showing == isShowingEditSiteSettingView()) return;
    editFields_.setShowing(showing);
    emit isShowingEditSiteSettingViewChanged();
    if (!showing) refresh();
}

void SiteListModel::editSiteSetting(int row) {
    const SiteSetting* entry = shown_.at(row);
    if (!entry) return;
    const bool wasShowing = isShowingEditSiteSettingView();
    editFields_.edit(*entry);
    if (!wasShowing) emit isShowingEditSiteSettingViewChanged();
}

void SiteListModel::deleteSiteSetting(const QString& domain) {
    if (!service_) return;
    const auto before = deleted_.domains().size();
    if (report(deleted_.remove(*service_, domain.toStdString())) && deleted_.domains().size() != before) {
        undoTimer_.start();
        emit undoChanged();
    }
    refresh();
}

void SiteListModel::undoDelete() {
    if (!service_ || deleted_.empty()) return;
    undoTimer_.stop();
    report(deleted_.undo(*service_));
    emit undoChanged();
    refresh();
}

void SiteListModel::dismissUndo() {
    undoTimer_.stop();
    if (deleted_.empty()) return;
    deleted_.clear();
    emit undoChanged();
}

QStringList SiteListModel::deletedDomains() const {
    QStringList domains;
    for (const auto& domain : deleted_.domains()) domains.append(QString::fromStdString(domain));
    return domains;
}

void SiteListModel::setUndoInterval(int milliseconds) {
    if (milliseconds == undoTimer_.interval()) return;
    undoTimer_.setInterval(milliseconds);
    emit undoChanged();
}

void SiteListModel::refresh() {
    if (!service_) return;
    if (auto text = service_->siteSettingsText(); text != siteSettingsSeen_) {
        siteSettingsSeen_ = std::move(text);
        list_.setSettings(service_->siteSettings());
    }
}

} // namespace vesmara
