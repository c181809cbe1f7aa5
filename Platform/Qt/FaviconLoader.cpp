#include "FaviconLoader.h"

#include "FaviconImageDecoder.h"

#include "Platform/HttpModule.h"

#include <QMetaObject>

#include <cstdio>

namespace vesmara::platform::qt {

FaviconLoader::FaviconLoader(QObject* parent) : FaviconLoader(FaviconFinderOptions{}, parent) {}

FaviconLoader::FaviconLoader(FaviconFinderOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    pool_.setMaxThreadCount(maxParallelLookups);
}

FaviconLoader::~FaviconLoader() {
    stop_.request_stop();
    pool_.clear();
    pool_.waitForDone();
}

void FaviconLoader::fetch(const QString& site, QObject* receiver, Callback done) {
    const std::string address = platform::faviconPageAddress(site.toStdString());
    QPointer<QObject> guard(receiver);
    pool_.start([this, address, guard, done = std::move(done), stop = stop_.get_token()] {
        // The validator decodes; the image it last accepted is the answer.
        QImage icon;
        const auto found = platform::findFaviconInModule(
            options_, address,
            [&icon](const std::string& bytes) {
                icon = FaviconImageDecoder::decode(bytes);
                return !icon.isNull();
            },
            stop);
        if (stop.stop_requested()) return;
        if (!found) icon = QImage();
        // Queued to the loader: dropped with it if it is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, guard, done, icon] { deliver(guard, done, icon); }, Qt::QueuedConnection);
    });
}

void FaviconLoader::deliver(const QPointer<QObject>& receiver, const Callback& done, const QImage& icon) {
    if (!receiver) return;
    if (icon.isNull()) std::fprintf(stderr, "\"Favicon not found.\"\n");
    if (done) done(icon);
}

} // namespace vesmara::platform::qt
