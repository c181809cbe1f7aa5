// The table of keyboard shortcuts the window binds and the shortcuts
// window lists: every key text is one the key sequence parser reads as one
// key combination, no combination does two things, and every text the
// window shows is in the app's string table.

#include "Platform/Bundle.h"
#include "Views/App/KeyboardShortcuts.h"
#include "support/QtTestApplication.h"

#include <QKeySequence>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <set>
#include <string>

namespace vesmara {
namespace {

TEST(KeyboardShortcuts, EveryKeyTextIsOneCombinationBoundOnce) {
    std::map<int, std::string> owner;
    for (const auto& shortcut : keyboardShortcuts()) {
        EXPECT_FALSE(shortcut.keys.empty()) << shortcut.id;
        std::vector<const char*> all = shortcut.keys;
        all.insert(all.end(), shortcut.alsoBound.begin(), shortcut.alsoBound.end());
        for (const char* text : all) {
            const QKeySequence sequence(QString::fromLatin1(text), QKeySequence::PortableText);
            ASSERT_EQ(sequence.count(), 1) << shortcut.id << ": \"" << text << "\" is not one key combination";
            // A misspelt key name parses to Qt::Key_unknown.
            EXPECT_NE(sequence[0].key(), Qt::Key_unknown) << shortcut.id << ": " << text;
            const auto [at, added] = owner.emplace(sequence[0].toCombined(), shortcut.id);
            EXPECT_TRUE(added) << text << " is bound to both " << at->second << " and " << shortcut.id;
        }
    }
    // The window's own keys the issue names, each there.
    for (const char* id : {"tab1", "tab2", "tab3", "tab4", "nextTab", "previousTab", "help", "find", "new",
                           "delete", "undo", "menu", "refresh", "back", "quit", "closeWindow"})
        EXPECT_NE(findKeyboardShortcut(id), nullptr) << id;
}

TEST(KeyboardShortcuts, TheQmlTableBindsEveryKeyAndShowsTheShownOnes) {
    KeyboardShortcuts table;
    // Shown and bound; the other spellings bound but not shown.
    EXPECT_EQ(table.sequences(QStringLiteral("help")),
              (QStringList{"F1", "Ctrl+?", "Ctrl+Shift+?", "Ctrl+Shift+/"}));
    EXPECT_EQ(table.text(QStringLiteral("help")), QStringLiteral("F1, Ctrl+?"));
    EXPECT_EQ(table.text(QStringLiteral("nextTab")), QStringLiteral("Ctrl+Tab, Ctrl+PgDown"));
    EXPECT_TRUE(table.sequences(QStringLiteral("no such shortcut")).isEmpty());
    EXPECT_TRUE(table.text(QStringLiteral("no such shortcut")).isEmpty());

    // The window's sections hold every shortcut once, in the table's order.
    int rows = 0;
    std::set<QString> ids;
    for (const auto& section : table.sections()) {
        for (const auto& row : section.toMap()[QStringLiteral("rows")].toList()) {
            const auto map = row.toMap();
            EXPECT_EQ(map[QStringLiteral("id")].toString().toStdString(), keyboardShortcuts()[static_cast<std::size_t>(rows)].id);
            EXPECT_FALSE(map[QStringLiteral("keys")].toStringList().isEmpty());
            ids.insert(map[QStringLiteral("id")].toString());
            ++rows;
        }
    }
    EXPECT_EQ(rows, table.count());
    EXPECT_EQ(ids.size(), keyboardShortcuts().size());
}

TEST(KeyboardShortcuts, EveryTextTheWindowShowsIsInTheStringTable) {
    std::ifstream file(platform::resourceDirectoryForExecutable() / "Localizable.json");
    ASSERT_TRUE(file.good());
    const auto strings = nlohmann::json::parse(file);
    EXPECT_TRUE(strings.contains("Shortcuts.Title"));
    for (const auto& shortcut : keyboardShortcuts()) {
        EXPECT_TRUE(strings.contains(shortcut.section)) << shortcut.section;
        EXPECT_TRUE(strings.contains(shortcut.action)) << shortcut.action;
    }
}

} // namespace
} // namespace vesmara
