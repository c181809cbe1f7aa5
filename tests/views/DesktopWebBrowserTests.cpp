// The desktop's web browser as the app reaches it: the desktop portal's
// OpenURI on the session bus, else xdg-open. A private bus (dbus-daemon)
// stands for the session's, with a portal of the test's own on it, and a
// stand-in xdg-open on PATH writes down what it is given: no browser is
// ever started.

#include "Views/App/DesktopWebBrowser.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace vesmara {
namespace {

class StandInPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")

public:
    QStringList opened;

public slots:
    QDBusObjectPath OpenURI(const QString&, const QString& uri, const QVariantMap&) {
        opened << uri;
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1/vesmara"));
    }
};

bool waitFor(const std::function<bool()>& done, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QStringList lines(const std::filesystem::path& file) {
    QFile log(QString::fromStdString(file.string()));
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(DesktopWebBrowser, ThePortalWhereTheBusHasOneElseXdgOpen) {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "no dbus-daemon here";
    int argc = 1;
    char name[] = "desktop_web_browser_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    test::TemporaryDirectory dir;
    const auto log = dir.path() / "xdg-open.log";
    {
        std::ofstream script(dir.path() / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << log.string() << "'\n";
    }
    std::filesystem::permissions(dir.path() / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = dir.path().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    ::setenv("PATH", path.c_str(), 1);

    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address")});
    ASSERT_TRUE(daemon.waitForStarted(5000));
    ASSERT_TRUE(daemon.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    // The app's session bus is this one (read on its first use, below).
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8().constData(), 1);

    StandInPortal portal;
    QDBusConnection portalSide = QDBusConnection::connectToBus(address, QStringLiteral("portal"));
    ASSERT_TRUE(portalSide.isConnected());
    ASSERT_TRUE(portalSide.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalSide.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    DesktopWebBrowser browser;
    browser.open("https://example.org/through/the/portal?q=1");
    EXPECT_TRUE(waitFor([&] { return !portal.opened.isEmpty(); }));
    EXPECT_EQ(portal.opened, QStringList{QStringLiteral("https://example.org/through/the/portal?q=1")});
    waitFor([] { return false; }, 300);
    EXPECT_TRUE(lines(log).isEmpty()) << "xdg-open only where the portal is not";

    // No portal on the bus: the call fails, and xdg-open gets the address.
    ASSERT_TRUE(portalSide.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop")));
    browser.open("https://example.org/without/a/portal");
    EXPECT_TRUE(waitFor([&] { return !lines(log).isEmpty(); }));
    EXPECT_EQ(lines(log), QStringList{QStringLiteral("https://example.org/without/a/portal")});
    EXPECT_EQ(portal.opened.size(), 1);

    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    daemon.kill();
    daemon.waitForFinished(5000);
}

} // namespace
} // namespace vesmara

#include "DesktopWebBrowserTests.moc"
