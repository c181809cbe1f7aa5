#include "KeyInterceptor.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace vesmara {

KeyInterceptor::KeyInterceptor(QQuickItem* parent) : QQuickItem(parent) {}

void KeyInterceptor::setSequences(const QStringList& sequences) {
    if (sequences == sequences_) return;
    sequences_ = sequences;
    keys_.clear();
    for (const auto& text : sequences_) {
        const QKeySequence sequence(text, QKeySequence::PortableText);
        keys_.append(sequence.isEmpty() ? QKeyCombination() : sequence[0]);
    }
    emit sequencesChanged();
}

void KeyInterceptor::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemSceneChange) watch(value.window);
    QQuickItem::itemChange(change, value);
}

void KeyInterceptor::watch(QQuickWindow* window) {
    if (window_ == window) return;
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) window_->installEventFilter(this);
}

int KeyInterceptor::matching(const QKeyEvent& event) const {
    // The keypad's keys count as the same keys.
    const auto modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const QKeyCombination pressed(modifiers, Qt::Key(event.key()));
    for (qsizetype i = 0; i < keys_.size(); ++i)
        if (keys_[i] != QKeyCombination() && keys_[i] == pressed) return static_cast<int>(i);
    return -1;
}

bool KeyInterceptor::focusIsInside() const {
    const QQuickItem* scope = parentItem();
    if (!scope || !window_ || !isEnabled() || !scope->isVisible()) return false;
    for (const QQuickItem* item = window_->activeFocusItem(); item; item = item->parentItem())
        if (item == scope) return true;
    return false;
}

bool KeyInterceptor::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    const auto type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int index = matching(*key);
    if (index < 0 || !focusIsInside()) return false;
    // Accepting the override keeps every shortcut away; the press that
    // follows is this item's alone.
    event->accept();
    if (type == QEvent::KeyPress) emit activated(sequences_[index]);
    return true;
}

} // namespace vesmara
