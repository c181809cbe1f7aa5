#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <string_view>
#include <vector>

namespace vesmara {

// One of the app's keyboard shortcuts: what the shortcuts window lists and
// what the screens' Shortcut items bind, written down once.
struct KeyboardShortcut {
    const char* id;
    // String keys: the shortcuts window's section, and what the keys do.
    const char* section;
    const char* action;
    // Portable key texts ("Ctrl+PgDown"): shown in the window and bound.
    std::vector<const char*> keys;
    // Bound as well but not shown: other ways a keyboard delivers the same
    // keys (Ctrl+Shift+/ for Ctrl+?, Backtab for Shift+Tab).
    std::vector<const char*> alsoBound = {};
};

// Every shortcut, in the order the shortcuts window lists them.
const std::vector<KeyboardShortcut>& keyboardShortcuts();
// The shortcut of this id, or null.
const KeyboardShortcut* findKeyboardShortcut(std::string_view id);

// The table for QML: `KeyboardShortcuts.sequences("nextTab")` for a
// Shortcut's `sequences`, `KeyboardShortcuts.text("find")` for a tooltip,
// and `sections` for the shortcuts window.
class KeyboardShortcuts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // [{ title: string key, rows: [{ id, action: string key, keys: [native texts] }] }]
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
    Q_PROPERTY(int count READ count CONSTANT)

public:
    explicit KeyboardShortcuts(QObject* parent = nullptr) : QObject(parent) {}

    QVariantList sections() const;
    int count() const { return static_cast<int>(keyboardShortcuts().size()); }
    // Every key sequence of the shortcut, as portable text (empty for an
    // unknown id).
    Q_INVOKABLE QStringList sequences(const QString& id) const;
    // Its shown keys as the desktop writes them, joined ("F1, Ctrl+?").
    Q_INVOKABLE QString text(const QString& id) const;
};

} // namespace vesmara
