/*
 * Keeps the table of keyboard shortcuts and derives from it what QML binds and displays. Lookups
 * by id go through findKeyboardShortcut, while the shortcuts window's sections come from one pass
 * over the table. Bound keys stay in portable text; displayed keys are converted to the desktop's
 * own notation.
 */
#include "KeyboardShortcuts.h"

#include <QKeySequence>
#include <QVariantMap>

namespace vesmara {

namespace {

constexpr const char* kWindow = "Shortcuts.Section.Window";
constexpr const char* kLists = "Shortcuts.Section.Lists";

QString nativeText(const char* portable) {
    return QKeySequence(QString::fromLatin1(portable), QKeySequence::PortableText).toString(QKeySequence::NativeText);
}

} // namespace

const std::vector<KeyboardShortcut>& keyboardShortcuts() {
    // Rows of one section must stay adjacent, because sections() starts a new group whenever the
    // section changes. Ids must be unique, since a lookup stops at the first match.
    static const std::vector<KeyboardShortcut> table = {
        {"tab1", kWindow, "Shortcuts.ShowSetUp", {"Ctrl+1"}},
        {"tab2", kWindow, "Shortcuts.ShowSettings", {"Ctrl+2"}},
        {"tab3", kWindow, "Shortcuts.ShowPresets", {"Ctrl+3"}},
        {"tab4", kWindow, "Shortcuts.ShowMore", {"Ctrl+4"}},
        {"nextTab", kWindow, "Shortcuts.NextTab", {"Ctrl+Tab", "Ctrl+PgDown"}},
        {"previousTab", kWindow, "Shortcuts.PreviousTab", {"Ctrl+Shift+Tab", "Ctrl+PgUp"}, {"Ctrl+Shift+Backtab"}},
        {"back", kWindow, "Shortcuts.Back", {"Esc", "Alt+Left"}},
        {"help", kWindow, "Shortcuts.Help", {"F1", "Ctrl+?"}, {"Ctrl+Shift+?", "Ctrl+Shift+/"}},
        {"closeWindow", kWindow, "Shortcuts.CloseWindow", {"Ctrl+W"}, {"Ctrl+F4"}},
        {"quit", kWindow, "Shortcuts.Quit", {"Ctrl+Q"}},
        {"new", kLists, "Shortcuts.New", {"Ctrl+N"}},
        {"find", kLists, "Shortcuts.Find", {"Ctrl+F"}},
        {"menu", kLists, "Shortcuts.Menu", {"Menu", "Shift+F10"}},
        {"delete", kLists, "Shortcuts.Delete", {"Del"}},
        {"undo", kLists, "Shortcuts.Undo", {"Ctrl+Z"}},
        {"refresh", kLists, "Shortcuts.Refresh", {"F5", "Ctrl+R"}},
    };
    return table;
}

// Compares the text of the ids. The pointer returned stays valid, as the table is static and never
// modified.
const KeyboardShortcut* findKeyboardShortcut(std::string_view id) {
    for (const auto& shortcut : keyboardShortcuts())
        if (id == shortcut.id) return &shortcut;
    return nullptr;
}

QVariantList KeyboardShortcuts::sections() const {
    QVariantList result;
    QString current;
    QVariantList rows;
    // Finishes the group collected so far. Before the first row `current` is empty, so nothing is
    // appended.
    const auto close = [&] {
        if (!current.isEmpty()) result.append(QVariantMap{{QStringLiteral("title"), current}, {QStringLiteral("rows"), rows}});
        rows.clear();
    };
    for (const auto& shortcut : keyboardShortcuts()) {
        // At "new" the section changes from kWindow to kLists: the ten window rows are appended as
        // one group, and collecting starts afresh.
        if (current != QLatin1String(shortcut.section)) {
            close();
            current = QString::fromLatin1(shortcut.section);
        }
        QStringList keys;
        for (const char* key : shortcut.keys) keys << nativeText(key);
        rows.append(QVariantMap{{QStringLiteral("id"), QString::fromLatin1(shortcut.id)},
                                {QStringLiteral("action"), QString::fromLatin1(shortcut.action)},
                                {QStringLiteral("keys"), keys}});
    }
    // The loop closes a group only when another begins, so the last one, here the six kLists rows,
    // is added now.
    close();
    return result;
}

QStringList KeyboardShortcuts::sequences(const QString& id) const {
    QStringList result;
    if (const auto* shortcut = findKeyboardShortcut(id.toStdString())) {
        for (const char* key : shortcut->keys) result << QString::fromLatin1(key);
        // Follows the shown keys: "previousTab" gives Ctrl+Shift+Tab, Ctrl+PgUp, then
        // Ctrl+Shift+Backtab.
        for (const char* key : shortcut->alsoBound) result << QString::fromLatin1(key);
    }
    return result;
}

QString KeyboardShortcuts::text(const QString& id) const {
    QStringList shown;
    // Leaves out alsoBound, so "closeWindow" shows one key though two are bound. An unknown id
    // gives an empty string.
    if (const auto* shortcut = findKeyboardShortcut(id.toStdString()))
        for (const char* key : shortcut->keys) shown << nativeText(key);
    return shown.join(QStringLiteral(", "));
}

} // namespace vesmara
