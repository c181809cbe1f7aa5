#pragma once

#include <string>
#include <thread>

class QQmlEngine;
class QUrl;

namespace vesmara::platform { class Bundle; }

namespace vesmara {

class AppServices;

// Makes Vesmara.Views (and the kit's modules it imports) importable in the
// engine and hands the screens their services (the context property
// "appServices"). Call once per engine before loading the app's QML; the
// services must outlive the engine. Returns why it could not (the kit's
// resources are missing), or the empty text.
[[nodiscard]] std::string registerViews(QQmlEngine& engine, AppServices& services);

// Starts reading the QML at `url` (its types and everything they import) on
// the engine's loading thread and returns at once, so that the caller can
// open the stores and make the services meanwhile; the engine's load() of
// the same address later takes the reading up where it has got to. Makes
// the kit's modules importable first (brevant::registerKit, with `bundle`
// as the main bundle). Returns why it could not, or the empty text.
[[nodiscard]] std::string preloadViews(QQmlEngine& engine, const platform::Bundle& bundle, const QUrl& url);

// Whether the in-app browser's web engine may start in this process (the
// services' inAppBrowserAvailable): it is installed where the engine finds
// QML modules, and the process is not root, where its sandbox cannot run,
// unless the sandbox was switched off on purpose.
bool inAppBrowserCanRun(const QQmlEngine& engine);

// What has to be settled before the program's QGuiApplication exists: the
// in-app browser's web engine (loaded only once a reference is opened)
// draws through a graphics context shared with the windows, and it never
// opens a remote debugging port, whatever the environment asks for.
void prepareApplication();

// Reads the font database (fontconfig's configuration and the list of
// installed faces) on a thread of its own, from the moment it is made, while
// the stores open and the QML loads: the first text laid out would
// otherwise wait for it on the way to the first frame. Make it once the
// QGuiApplication exists; it waits for the thread when it goes.
class FontDatabaseWarmUp {
public:
    FontDatabaseWarmUp();
    ~FontDatabaseWarmUp();
    FontDatabaseWarmUp(const FontDatabaseWarmUp&) = delete;
    FontDatabaseWarmUp& operator=(const FontDatabaseWarmUp&) = delete;

private:
    std::thread thread_;
};

} // namespace vesmara
