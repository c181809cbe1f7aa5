#include "Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace vesmara::platform::qt {

namespace {

QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

Pasteboard::Pasteboard(QObject* parent) : QObject(parent) {
    if (auto* board = clipboard()) connect(board, &QClipboard::dataChanged, this, &Pasteboard::changed);
}

bool Pasteboard::hasText() const {
    auto* board = clipboard();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    if (!data) return false;
    // "text/plain", possibly with a charset parameter.
    const QStringList formats = data->formats();
    for (const QString& format : formats)
        if (format == u"text/plain" || format.startsWith(u"text/plain;")) return true;
    return false;
}

QString Pasteboard::text() const {
    auto* board = clipboard();
    return board ? board->text() : QString();
}

void Pasteboard::setText(const QString& text) {
    if (auto* board = clipboard()) board->setText(text);
}

void Pasteboard::clear() {
    if (auto* board = clipboard()) board->clear();
}

} // namespace vesmara::platform::qt
