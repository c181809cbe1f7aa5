/*
 * Opens an address by asking the desktop portal over the session bus, without waiting for its
 * reply. With no bus connection, or once the reply turns out to be an error, the address goes to
 * xdg-open, and failing that to Qt's desktop services. Only when all of these fail is a line
 * written to stderr.
 */
#include "DesktopWebBrowser.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <cstdio>

namespace vesmara {

namespace {

void openWithoutPortal(const QString& address) {
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // A successful start ends the search; whether xdg-open then managed to open the address is not
    // checked.
    if (!xdgOpen.isEmpty() && QProcess::startDetached(xdgOpen, {address})) return;
    if (!QDesktopServices::openUrl(QUrl(address)))
        std::fprintf(stderr, "vesmara: no web browser could be started for %s\n", address.toUtf8().constData());
}

} // namespace

void DesktopWebBrowser::open(const std::string& address) {
    const QString text = QString::fromStdString(address);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openWithoutPortal(text);
        return;
    }
    // OpenURI(parent window, address, options); a bus without the portal
    // answers with an error, as does a portal that could not open it.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenURI"));
    call << QString() << text << QVariantMap();
    // The watcher has no parent, so its handler deletes it. No answer within 10000 ms also counts
    // as an error.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [text](QDBusPendingCallWatcher* finished) {
        if (finished->isError()) openWithoutPortal(text);
        finished->deleteLater();
    });
}

} // namespace vesmara
