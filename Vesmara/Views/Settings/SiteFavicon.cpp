#include "SiteFavicon.h"

#include "Platform/Qt/FaviconLoader.h"
#include "Platform/Qt/RoundedImage.h"

#include <QPainter>

namespace vesmara {

SiteFavicon::SiteFavicon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(20, 20);
}

void SiteFavicon::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    emit titleChanged();
    fetchWhenShown();
}

QObject* SiteFavicon::loader() const { return loader_.data(); }

void SiteFavicon::setLoader(QObject* loader) {
    auto* faviconLoader = qobject_cast<platform::qt::FaviconLoader*>(loader);
    if (faviconLoader == loader_) return;
    loader_ = faviconLoader;
    emit loaderChanged();
    fetchWhenShown();
}

void SiteFavicon::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, radius_)) return;
    radius_ = radius;
    emit radiusChanged();
    update();
}

void SiteFavicon::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickPaintedItem::itemChange(change, data);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged) fetchWhenShown();
}

void SiteFavicon::fetchWhenShown() {
    if (requested_ || !loader_ || title_.isEmpty() || !window() || !isVisible()) return;
    requested_ = true;
    // From the event loop, not from inside the change that showed the item.
    QMetaObject::invokeMethod(this, &SiteFavicon::fetch, Qt::QueuedConnection);
}

void SiteFavicon::fetch() {
    if (!loader_) {
        requested_ = false;  // asked again once a loader is set
        return;
    }
    loader_->fetch(title_, this, [this](const QImage& icon) {
        if (!icon.isNull()) {
            favicon_ = icon;
            emit faviconChanged();
            update();
        }
        completed_ = true;
        emit fetchCompleted();
    });
}

void SiteFavicon::paint(QPainter* painter) {
    if (favicon_.isNull()) return;
    const QSizeF box = size();
    const QSizeF fitted = QSizeF(favicon_.size()).scaled(box, Qt::KeepAspectRatio);
    const QRectF target((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(platform::qt::RoundedImage::continuousRoundedRect(target, radius_));
    painter->drawImage(target, favicon_);
}

} // namespace vesmara
