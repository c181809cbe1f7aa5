#pragma once

#include "Platform/FaviconFinder.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <stop_token>

namespace vesmara::platform::qt {

// Runs favicon lookups off the interface thread, several at once, and hands
// each decoded icon back on the loader's own thread. The lookups run in the
// HTTP module (see Platform/HttpModule.h), loaded with the first of them.
// One loader serves all rows of a list; it keeps no icons: a row that wants
// its icon once asks once.
//
//   loader.fetch(row.title(), &row, [&row](const QImage& icon) {
//       if (!icon.isNull()) row.setFavicon(icon);
//       row.setFirstFaviconFetchCompleted(true);
//   });
class FaviconLoader : public QObject {
    Q_OBJECT

public:
    explicit FaviconLoader(QObject* parent = nullptr);
    explicit FaviconLoader(FaviconFinderOptions options, QObject* parent = nullptr);
    // Stops the lookups still running and waits for them (about a second
    // at most); their callbacks are not called.
    ~FaviconLoader() override;

    using Callback = std::function<void(const QImage& icon)>;

    // Looks up the icon of `site`, a domain or address as the user typed it
    // (see faviconPageAddress), accepting only images FaviconImageDecoder
    // decodes. `done` is called once, on the loader's thread, with the
    // image, or with a null image when there is none, in which case the
    // line "Favicon not found." (quoted) goes to standard error first. It is
    // not called when `receiver` is gone by then.
    void fetch(const QString& site, QObject* receiver, Callback done);

    // Lookups that run at the same time; further ones wait for a turn.
    static constexpr int maxParallelLookups = 8;

private:
    void deliver(const QPointer<QObject>& receiver, const Callback& done, const QImage& icon);

    platform::FaviconFinderOptions options_;
    std::stop_source stop_;
    QThreadPool pool_;
};

} // namespace vesmara::platform::qt
