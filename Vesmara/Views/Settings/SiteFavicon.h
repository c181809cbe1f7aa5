#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vesmara {

namespace platform::qt { class FaviconLoader; }

// The icon of a per-site row: draws the site's own icon once it arrived,
// and nothing before (the row shows its placeholder meanwhile).
//
// The first time the item is shown in a window it asks the loader for the
// icon of `title` (a domain, or an address as typed), once: the fetch runs
// off the interface thread, and whether it brings an icon or fails, it is
// not repeated for as long as this item lives. Without a loader nothing is
// fetched until one is set.
class SiteFavicon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    // A platform::qt::FaviconLoader, shared by the rows of a list.
    Q_PROPERTY(QObject* loader READ loader WRITE setLoader NOTIFY loaderChanged)
    Q_PROPERTY(bool hasFavicon READ hasFavicon NOTIFY faviconChanged)
    Q_PROPERTY(bool isFirstFaviconFetchCompleted READ isFirstFaviconFetchCompleted NOTIFY fetchCompleted)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit SiteFavicon(QQuickItem* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QObject* loader() const;
    void setLoader(QObject* loader);
    bool hasFavicon() const { return !favicon_.isNull(); }
    const QImage& favicon() const { return favicon_; }
    bool isFirstFaviconFetchCompleted() const { return completed_; }
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);

    void paint(QPainter* painter) override;

signals:
    void titleChanged();
    void loaderChanged();
    void faviconChanged();
    void fetchCompleted();
    void radiusChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    // Starts the one fetch when the item is shown and there is a loader.
    void fetchWhenShown();
    void fetch();

    QString title_;
    QPointer<platform::qt::FaviconLoader> loader_;
    QImage favicon_;
    qreal radius_ = 2;
    bool requested_ = false;
    bool completed_ = false;
};

} // namespace vesmara
