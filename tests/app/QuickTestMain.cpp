// Qt Quick tests of the app's screens. Every test file runs with a fresh
// settings folder, the app's resources, and version sources on a loopback
// server that proposes exactly three preset updates (the Chrome file for
// macOS and Android, and the desktop Edge release notes; everything else
// fails).

#include "AppGraphFromEnvironment.h"
#include "LoopbackServer.h"
#include "Views/App/ViewsModule.h"

#include <QCoreApplication>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <cstring>
#include <memory>
#include <unistd.h>

// The browser extension's side for the screens' tests: one framed message
// to the built native host (beside this program) over the same settings,
// and its reply's text.
class ExtensionHost : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE QString send(const QString& message) const {
        QProcess host;
        host.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vesmara-extension"), {});
        if (!host.waitForStarted(10000)) return {};
        const QByteArray body = message.toUtf8();
        const auto length = static_cast<quint32>(body.size());
        host.write(reinterpret_cast<const char*>(&length), sizeof length);
        host.write(body);
        host.closeWriteChannel();
        if (!host.waitForFinished(10000)) return {};
        const QByteArray reply = host.readAllStandardOutput();
        if (reply.size() < 4) return {};
        quint32 replyLength = 0;
        std::memcpy(&replyLength, reply.constData(), sizeof replyLength);
        return QString::fromUtf8(reply.mid(4, static_cast<qsizetype>(replyLength)));
    }
};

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
        server_.serve("/chrome", vesmara::test::respond(200, R"({"mac":{"version":"148.0.7800.50","milestone":148},
            "android":{"version":"148.0.7800.41","milestone":148}})"));
        server_.serve("/edge-desktop", vesmara::test::respond(200, "<h2>Version 148.0.3800.12: (Stable)</h2>"));
        qputenv("VESMARA_CHROME_VERSIONS_URL", server_.url("/chrome").c_str());
        qputenv("VESMARA_EDGE_DESKTOP_RELEASE_NOTES_URL", server_.url("/edge-desktop").c_str());
        qputenv("VESMARA_EDGE_MOBILE_RELEASE_NOTES_URL", server_.url("/missing").c_str());
        qputenv("VESMARA_APP_STORE_LOOKUP_URL", server_.url("/missing").c_str());
        // A page for the in-app browser, with a way out to a local file.
        server_.serve("/reference", vesmara::test::respond(200,
                                                           "<!doctype html><title>Reference page</title>"
                                                           "<p><a id=\"local\" href=\"file:///etc/hostname\">"
                                                           "a local file</a></p>",
                                                           "text/html"));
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
        engine->rootContext()->setContextProperty(QStringLiteral("extensionHost"), &host_);
        engine->rootContext()->setContextProperty(QStringLiteral("referencePage"), referencePage_);
    }

private:
    QTemporaryDir settings_;
    vesmara::test::LoopbackServer server_;
    std::unique_ptr<vesmara::AppGraph> graph_;
    ExtensionHost host_;
    QString referencePage_;
};

QUICK_TEST_MAIN_WITH_SETUP(app_quick_tests, Setup)

#include "QuickTestMain.moc"
