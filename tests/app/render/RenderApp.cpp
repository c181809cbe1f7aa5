// Renders the app's screens offscreen to PNG files, in the light and the
// dark appearance:
//
//   render_app [output folder] [scene name...]
//
// The output folder defaults to <build>/renders/app; the scenes are the QML
// files of tests/app/render/scenes. Settings live in a fresh temporary
// folder and no site icon is looked up. Each scene gets an app graph of its
// own (the stores stay the same), so a version check one scene ran shows in
// no other.
//
// The version sources are a loopback server that fails every request,
// unless a scene sets `renderSources.mode` (a context property): "updates"
// serves the Chrome file and the desktop Edge notes with versions that
// propose three preset updates, "slow" serves the same only after a few
// seconds, so the check is still running when the scene is grabbed;
// "review" serves the updates and first sets the global user agent and a
// site entry to the user agents of two of the presets they update, so the
// rows say which settings follow.
//
// Set Up sees the browsers a scene names in `renderBrowsers` (a context
// property): "installed" and "inPlace" (the package's files), lists of
// "Chromium", "Chrome", "Firefox"; each browser put in "connected" checks
// in today at 10:42. Unless a scene says otherwise, all three are installed
// and nothing is in place (a build tree) or connected.

#include "../AppGraphFromEnvironment.h"
#include "LoopbackServer.h"
#include "Presets/PresetStore.h"
#include "Views/App/ViewsModule.h"
#include "render/SceneRenderer.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <unistd.h>

namespace {

const char* browserKey(vesmara::CheckInBrowser browser) {
    switch (browser) {
    case vesmara::CheckInBrowser::chromium: return "Chromium";
    case vesmara::CheckInBrowser::chrome: return "Chrome";
    case vesmara::CheckInBrowser::firefox: break;
    }
    return "Firefox";
}

// The browsers as the scene says they are.
class SceneBrowsers final : public vesmara::BrowserProbe {
public:
    explicit SceneBrowsers(const QQmlPropertyMap& said) : said_(said) {}
    bool installed(vesmara::CheckInBrowser browser) const override { return named("installed", browser); }
    bool extensionInPlace(vesmara::CheckInBrowser browser) const override { return named("inPlace", browser); }

private:
    bool named(const QString& list, vesmara::CheckInBrowser browser) const {
        return said_.value(list).toStringList().contains(QLatin1String(browserKey(browser)));
    }
    const QQmlPropertyMap& said_;
};

enum class Mode { failing, updates, slow };

vesmara::test::Reply answer(Mode mode, std::string body) {
    if (mode == Mode::failing) return vesmara::test::respond(503, "down");
    auto reply = vesmara::test::respond(200, std::move(body));
    if (mode == Mode::slow) reply.delay = std::chrono::milliseconds(3000);
    return reply;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    // Set Up's scene registers the native host, which writes under HOME too.
    qputenv("HOME", settings.path().toUtf8());
    qputenv("VESMARA_OS_VERSION", "18.5");
    qputenv("VESMARA_SITE_ICONS", "off");
    std::atomic<Mode> mode{Mode::failing};
    vesmara::test::LoopbackServer sources;
    sources.route("/chrome", [&mode](const std::string&) {
        return answer(mode, R"({"mac":{"version":"148.0.7800.50","milestone":148},
                                "android":{"version":"148.0.7800.41","milestone":148}})");
    });
    sources.route("/edge-desktop", [&mode](const std::string&) {
        return answer(mode, "<h2>Version 148.0.3800.12: (Stable)</h2>");
    });
    qputenv("VESMARA_CHROME_VERSIONS_URL", sources.url("/chrome").c_str());
    qputenv("VESMARA_EDGE_DESKTOP_RELEASE_NOTES_URL", sources.url("/edge-desktop").c_str());
    qputenv("VESMARA_EDGE_MOBILE_RELEASE_NOTES_URL", sources.url("/missing").c_str());
    qputenv("VESMARA_APP_STORE_LOOKUP_URL", sources.url("/missing").c_str());

    // The web engine's sandbox cannot start for root (as in CI's run); the
    // in-app browser's scene shows only the loopback page below.
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    vesmara::prepareApplication();
    QGuiApplication app(argc, argv);
    // One graph per scene: made when the scene's engine is, replaced (the
    // previous engine is gone by then) by the next scene's.
    std::unique_ptr<vesmara::AppGraph> graph;
    QQmlPropertyMap sourceControl;
    sourceControl.insert(QStringLiteral("mode"), QStringLiteral("failing"));
    QObject::connect(&sourceControl, &QQmlPropertyMap::valueChanged, [&mode, &graph](const QString&, const QVariant& value) {
        const QString text = value.toString();
        const bool review = text == QLatin1String("review");
        mode = text == QLatin1String("updates") || review ? Mode::updates
               : text == QLatin1String("slow")            ? Mode::slow
                                                          : Mode::failing;
        if (!review || !graph) return;
        auto& services = *graph->services;
        auto userAgentOf = [&](const std::string& name) {
            for (const auto& preset : services.presets().builtInPresets())
                if (preset.name == name) return vesmara::fillPlaceholders(preset.userAgent);
            return std::string();
        };
        (void)services.settings().setGlobalUserAgent(userAgentOf("Google Chrome 144 (macOS)"));
        (void)services.settings().addSite({"shop.example.com", userAgentOf("Google Chrome 144 (macOS)"), std::nullopt});
        (void)services.settings().addSite({"news.example.com", userAgentOf("Microsoft Edge 144 (macOS)"), std::nullopt});
    });

    // The page the in-app browser's scene shows, on a loopback server.
    vesmara::test::LoopbackServer pages;
    pages.serve("/user-agent", vesmara::test::respond(200, R"(<!doctype html><html><head><meta charset="utf-8">
<title>User-Agent reference</title><style>body{font:17px sans-serif;margin:24px;color:#222}
h1{font-size:26px}code{background:#eee;padding:2px 4px}</style></head><body>
<h1>The User-Agent header</h1><p>A browser names itself in every request with a line such as</p>
<p><code>Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X)</code></p>
<p>Sites read it to choose the page they send.</p></body></html>)", "text/html"));
    const QString pageUrl = QString::fromStdString(pages.url("/user-agent"));
    // The web engine complains once about some of its own QML types when it
    // is first imported, and once about the graphics it finds offscreen when
    // it first starts. Both happen here, before the scenes (which count
    // every warning) are rendered, and only when the in-app browser's scene
    // is among them.
    const QStringList scenes = app.arguments().mid(2);
    if (scenes.isEmpty() || scenes.contains(QStringLiteral("ReferenceBrowser"))) {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtWebEngine\nWebEngineView { url: \"about:blank\" }", QUrl());
        const std::unique_ptr<QObject> started(component.create());
    }

    QQmlPropertyMap browsers;
    QObject::connect(&browsers, &QQmlPropertyMap::valueChanged, [&](const QString& key, const QVariant& value) {
        if (key != QLatin1String("connected") || !graph) return;
        const QDateTime today(QDate::currentDate(), QTime(10, 42));
        const auto noted = vesmara::ExtensionCheckIn::Date(std::chrono::milliseconds(today.toMSecsSinceEpoch()));
        for (const auto browser : vesmara::setUpBrowsers)
            if (value.toStringList().contains(QLatin1String(browserKey(browser))) &&
                !vesmara::ExtensionCheckIn(*graph->standardDefaults, browser, [noted] { return noted; }).note().ok())
                qFatal("cannot note the check-in");
    });
    return vesmara::test::renderScenes(
        app.arguments().mid(1),
        {QStringLiteral(VESMARA_RENDER_SCENES_DIR), QStringLiteral(VESMARA_RENDER_OUTPUT_DIR),
         [&](QQmlEngine& engine) {
             sourceControl.insert(QStringLiteral("mode"), QStringLiteral("failing"));
             mode = Mode::failing;
             graph.reset();
             browsers.insert(QStringLiteral("installed"), QStringList{"Chromium", "Chrome", "Firefox"});
             browsers.insert(QStringLiteral("inPlace"), QStringList());
             browsers.insert(QStringLiteral("connected"), QStringList());
             graph = vesmara::test::appGraphFromEnvironment(std::make_unique<SceneBrowsers>(browsers));
             if (auto problem = vesmara::registerViews(engine, *graph->services); !problem.empty())
                 qFatal("%s", problem.c_str());
             engine.rootContext()->setContextProperty(QStringLiteral("renderSources"), &sourceControl);
             engine.rootContext()->setContextProperty(QStringLiteral("renderBrowsers"), &browsers);
             engine.rootContext()->setContextProperty(QStringLiteral("renderPageUrl"), pageUrl);
         },
         500});
}
