#include "ResourceBundle.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

namespace vesmara::platform::qt {

namespace {

QString toQString(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

std::string toUtf8(const QString& text) { return text.toStdString(); }

} // namespace

ResourceBundle::ResourceBundle(const Bundle& bundle, QObject* parent) : QObject(parent), bundle_(&bundle) {}

ResourceBundle::ResourceBundle(std::unique_ptr<Bundle> bundle, QObject* parent)
    : QObject(parent), owned_(std::move(bundle)), bundle_(owned_.get()) {}

ResourceBundle::~ResourceBundle() = default;

QString ResourceBundle::identifier() const { return QString::fromStdString(bundle_->identifier()); }

QString ResourceBundle::resourcePath() const { return toQString(bundle_->resourceDirectory()); }

QString ResourceBundle::text(const QString& key) const {
    return QString::fromStdString(bundle_->localizedString(toUtf8(key)));
}

bool ResourceBundle::hasText(const QString& key) const { return text(key) != key; }

bool ResourceBundle::hasImage(const QString& name) const { return !imageUrl(name).isEmpty(); }

QUrl ResourceBundle::imageUrl(const QString& name) const {
    if (name.isEmpty() || name.contains(u'/')) return {};
    const std::string base = "Images/" + toUtf8(name);
    for (const char* extension : {"svg", "png"})
        if (auto path = bundle_->pathForResource(base, extension)) return QUrl::fromLocalFile(toQString(*path));
    return {};
}

bool ResourceBundle::hasColor(const QString& name) const { return colorAsset(name) != nullptr; }

QColor ResourceBundle::color(const QString& name, bool dark) const {
    const ColorAsset* asset = colorAsset(name);
    if (!asset) return {};
    return dark ? asset->dark : asset->light;
}

const ResourceBundle::ColorAsset* ResourceBundle::colorAsset(const QString& name) const {
    if (!colorsLoaded_) {
        colorsLoaded_ = true;
        if (auto path = bundle_->pathForResource("Colors", "json")) {
            if (auto text = readFile(*path)) {
                const auto json = QJsonDocument::fromJson(QByteArray::fromStdString(*text)).object();
                for (auto it = json.begin(); it != json.end(); ++it) {
                    ColorAsset asset;
                    if (it->isString()) {
                        asset.light = asset.dark = QColor::fromString(it->toString());
                    } else if (it->isObject()) {
                        const auto entry = it->toObject();
                        asset.light = QColor::fromString(entry.value(u"light").toString());
                        asset.dark = QColor::fromString(entry.value(u"dark").toString(entry.value(u"light").toString()));
                    }
                    if (asset.light.isValid() && asset.dark.isValid()) colors_.emplace(it.key(), asset);
                }
            }
        }
    }
    auto found = colors_.find(name);
    return found == colors_.end() ? nullptr : &found->second;
}

} // namespace vesmara::platform::qt
