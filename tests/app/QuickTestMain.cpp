// Qt Quick tests of the app's screens. Every test file runs with a fresh
// settings folder, the app's resources, and version sources on a loopback
// server that proposes exactly three preset updates (the Chrome file for
// macOS and Android, and the desktop Edge release notes; everything else
// fails).
//
// Tests reach the sources and the native host through the context property
// "testSources": serveVersions(milestone[, delay]) makes the two sources name
// another version (answering after the delay) (serveNothing() makes them fail), forgetAcceptedUpdates() empties the cache of accepted updates
// (and reloads the library) so the next check proposes the three again, and
// hostReply(json) sends one framed message to vesmara-extension and returns
// its reply; storeSiteListText(text) writes the per-site list as it is,
// unchecked; writeScratchFile(name, text) writes a file in a folder of the
// test's own and gives its address, fileText(address) reads one back.
// "referencePage" is the address of a loopback page for the in-app browser.
// No web browser is ever started: openedInWebBrowser() gives the addresses
// the app handed to it, in order (and empties the record).

#include "AppGraphFromEnvironment.h"
#include "LoopbackServer.h"
#include "Views/App/ViewsModule.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStringList>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <cstdint>
#include <cstring>
#include <unistd.h>

#include <memory>

class Setup : public QObject {
    Q_OBJECT

public:
    Setup() {
        vesmara::prepareApplication();
        qputenv("XDG_CONFIG_HOME", settings_.path().toUtf8());
        // Registering the native host writes under HOME too.
        qputenv("HOME", settings_.path().toUtf8());
        qputenv("VESMARA_OS_VERSION", "18.5");
        qputenv("VESMARA_SITE_ICONS", "off");
        serveVersions(148);
        qputenv("VESMARA_CHROME_VERSIONS_URL", server_.url("/chrome").c_str());
        qputenv("VESMARA_EDGE_DESKTOP_RELEASE_NOTES_URL", server_.url("/edge-desktop").c_str());
        qputenv("VESMARA_EDGE_MOBILE_RELEASE_NOTES_URL", server_.url("/missing").c_str());
        qputenv("VESMARA_APP_STORE_LOOKUP_URL", server_.url("/missing").c_str());
        // A page for the in-app browser, with a way out to a local file.
        server_.serve("/reference", vesmara::test::respond(200,
                                                           "<!doctype html><title>Reference page</title>"
                                                           "<p><a id=\"local\" href=\"file:///etc/hostname\">"
                                                           "a local file</a></p>"
                                                           "<p><input id=\"field\"></p>"
                                                           // The lower half of the page, for a real click.
                                                           "<a id=\"next\" href=\"/reference/next\" "
                                                           "style=\"position:fixed;left:0;top:50%;width:100%;"
                                                           "height:50%;display:block\">the next page</a>",
                                                           "text/html"));
        server_.serve("/reference/next",
                      vesmara::test::respond(200, "<!doctype html><title>Next page</title><p>Next</p>", "text/html"));
        referencePage_ = QString::fromStdString(server_.url("/reference"));
        // The web engine's sandbox cannot start for root (as in CI's run).
        if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        using namespace vesmara;
        // The app's graph, made as its main makes it, over this program's
        // settings folder and the loopback sources; one for every test file.
        if (!graph_) graph_ = test::appGraphFromEnvironment();
        if (auto problem = registerViews(*engine, *graph_->services); !problem.empty()) qFatal("%s", problem.c_str());
        engine->rootContext()->setContextProperty(QStringLiteral("testSources"), this);
        engine->rootContext()->setContextProperty(QStringLiteral("referencePage"), referencePage_);
    }

public:
    // Replies come after `delayMilliseconds`, for a check that is seen running.
    Q_INVOKABLE void serveVersions(int milestone, int delayMilliseconds = 0) {
        const std::string m = std::to_string(milestone);
        auto chrome = vesmara::test::respond(200, R"({"mac":{"version":")" + m + R"(.0.7800.50","milestone":)" + m +
                                                      R"(},"android":{"version":")" + m + R"(.0.7800.41","milestone":)" +
                                                      m + "}}");
        auto edge = vesmara::test::respond(200, "<h2>Version " + m + ".0.3800.12: (Stable)</h2>");
        chrome.delay = edge.delay = std::chrono::milliseconds(delayMilliseconds);
        server_.serve("/chrome", chrome);
        server_.serve("/edge-desktop", edge);
    }

    // Every source the loopback serves fails.
    Q_INVOKABLE void serveNothing() {
        server_.serve("/chrome", vesmara::test::respond(503, "down"));
        server_.serve("/edge-desktop", vesmara::test::respond(503, "down"));
    }

    Q_INVOKABLE bool forgetAcceptedUpdates() {
        if (!graph_) return false;
        return graph_->sharedDefaults->remove("CachedUserAgentUpdates").ok() && graph_->presets->reloadPresets().ok();
    }

    // Stores the per-site list's text as it is, as an older version or
    // another writer may have stored it (rules unchecked).
    Q_INVOKABLE bool storeSiteListText(const QString& text) {
        return graph_ && graph_->sharedDefaults->setString(text.toStdString(), "SiteSettings").ok();
    }

    Q_INVOKABLE QStringList openedInWebBrowser() {
        QStringList opened;
        if (auto* browser = graph_ ? graph_->recordingWebBrowser() : nullptr) {
            for (const auto& address : browser->opened()) opened << QString::fromStdString(address);
            browser->clear();
        }
        return opened;
    }

    Q_INVOKABLE QUrl writeScratchFile(const QString& name, const QString& text) {
        QFile file(scratch_.filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        file.write(text.toUtf8());
        return QUrl::fromLocalFile(file.fileName());
    }

    Q_INVOKABLE QString fileText(const QUrl& address) {
        QFile file(address.toLocalFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    Q_INVOKABLE QString hostReply(const QString& message) {
        QProcess host;
        host.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vesmara-extension"), {});
        if (!host.waitForStarted(10000)) return {};
        const QByteArray body = message.toUtf8();
        const auto length = static_cast<std::uint32_t>(body.size());
        QByteArray frame(reinterpret_cast<const char*>(&length), sizeof length);
        host.write(frame + body);
        host.closeWriteChannel();
        if (!host.waitForFinished(10000)) return {};
        const QByteArray out = host.readAllStandardOutput();
        if (out.size() < 4) return {};
        std::uint32_t replyLength = 0;
        std::memcpy(&replyLength, out.constData(), sizeof replyLength);
        return QString::fromUtf8(out.mid(4, static_cast<qsizetype>(replyLength)));
    }

private:
    QTemporaryDir settings_;
    QTemporaryDir scratch_;
    QString referencePage_;
    vesmara::test::LoopbackServer server_;
    std::unique_ptr<vesmara::AppGraph> graph_;
};

QUICK_TEST_MAIN_WITH_SETUP(app_quick_tests, Setup)

#include "QuickTestMain.moc"
