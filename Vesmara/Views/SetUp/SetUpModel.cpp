#include "SetUpModel.h"

#include "Platform/Bundle.h"

#include <QDesktopServices>

namespace vesmara {

SetUpModel::SetUpModel(QObject* parent) : QObject(parent) {}

QUrl SetUpModel::extensionSettingsUrl() const {
    const auto folder = platform::Bundle::main().resourceDirectory() / "extension";
    return QUrl::fromLocalFile(QString::fromStdString(folder.string()));
}

QUrl SetUpModel::examplePageUrl() const { return QUrl(QStringLiteral("https://example.com/")); }

void SetUpModel::openExtensionSettings() { open(extensionSettingsUrl()); }

void SetUpModel::openExamplePage() { open(examplePageUrl()); }

void SetUpModel::open(const QUrl& url) {
    lastOpenedUrl_ = url;
    if (opensExternally_) QDesktopServices::openUrl(url);
    emit opened();
}

} // namespace vesmara
