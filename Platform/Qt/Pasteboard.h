#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vesmara::platform::qt {

// The general pasteboard: the system clipboard.
//
//   Pasteboard.hasText   // offered formats only; the text is not read
//   Pasteboard.text()    // reads it
//
// hasText looks only at the list of formats the clipboard's owner offers,
// so asking does not transfer the content (nor, where the system tells the
// user about pastes, count as one).
class Pasteboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasText READ hasText NOTIFY changed)

public:
    explicit Pasteboard(QObject* parent = nullptr);

    bool hasText() const;
    // The clipboard's text; empty when it holds none.
    Q_INVOKABLE QString text() const;
    Q_INVOKABLE void setText(const QString& text);
    // Empties the clipboard.
    Q_INVOKABLE void clear();

signals:
    // The clipboard's content was replaced.
    void changed();
};

} // namespace vesmara::platform::qt
