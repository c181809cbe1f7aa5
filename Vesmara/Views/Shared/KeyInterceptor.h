#pragma once

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vesmara {

// Keys that belong to a part of the window whatever inside it has the
// keyboard focus, a web page included (a page takes every key it is given
// and hands back only what it did not use, later and to its parent alone).
// Placed in an item, it takes each of its `sequences` (single keys with
// modifiers, "Escape", "Ctrl+W", "Alt+Left") before anything else in the
// window sees it, while the active focus is that item or inside it, and
// emits activated(sequence) instead; the key goes nowhere else, neither to
// the focused item nor to any shortcut. The interceptor itself has no size
// and takes no input.
class KeyInterceptor : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList sequences READ sequences WRITE setSequences NOTIFY sequencesChanged)

public:
    explicit KeyInterceptor(QQuickItem* parent = nullptr);

    QStringList sequences() const { return sequences_; }
    void setSequences(const QStringList& sequences);

signals:
    void sequencesChanged();
    void activated(const QString& sequence);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    // The index in sequences_ of the key, or -1.
    int matching(const QKeyEvent& event) const;
    bool focusIsInside() const;
    void watch(QQuickWindow* window);

    QStringList sequences_;
    QList<QKeyCombination> keys_;
    QPointer<QQuickWindow> window_;
};

} // namespace vesmara
