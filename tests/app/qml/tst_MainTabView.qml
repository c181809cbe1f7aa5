import QtQuick
import QtTest
import Vesmara.Views

// TestCase itself is not visible: the objects under test live in this item.
Item {
    id: host
    width: 400
    height: 860

    TestCase {
        id: testCase
        name: "MainTabView"
        when: windowShown

        Component { id: tabViewComponent; MainTabView { width: 400; height: 860 } }
        Component { id: tabBarComponent; MainTabBar { width: 400 } }

        function badgeOf(bar, tag) {
            const tab = findChild(bar, "tab." + tag)
            return findChild(tab, "badge")
        }

        function test_opensOnSettingsWithFourTabsInOrder() {
            const view = createTemporaryObject(tabViewComponent, host)
            compare(view.model.selectedTab, "Settings")
            compare(view.tabs.map(t => t.tag), ["SetUp", "Settings", "Presets", "More"])
            verify(findChild(view, "stack.Settings").visible)
            compare(findChild(view, "stack.SetUp"), null, "a tab's stack is built when first shown")
            compare(findChild(findChild(view, "stack.Settings"), "largeTitle").text, "Settings")
        }

        // A wide window: the large title starts where the centred cards
        // do, and the tab bar's items keep a readable span in the middle;
        // a narrow one keeps both at the usual places.
        function test_wideWindowsKeepTheTitleAndTabsWithTheContent_data() {
            return [{ tag: "narrow", width: 400 }, { tag: "wide", width: 1920 }]
        }
        function test_wideWindowsKeepTheTitleAndTabsWithTheContent(data) {
            const view = createTemporaryObject(tabViewComponent, host, { width: data.width, height: 900 })
            for (const tag of ["Settings", "Presets", "SetUp"]) {
                view.model.selectedTab = tag
                const stack = findChild(view, "stack." + tag)
                tryVerify(() => stack !== null && stack.currentScreen !== null && stack.scrollView !== null)
                const list = stack.scrollView
                const card = list.sectionColumn.mapToItem(view, list.cardMargin, 0).x
                const title = findChild(stack, "largeTitle")
                const titleX = title.mapToItem(view, 0, 0).x
                if (data.width > 1000)
                    verify(Math.abs(titleX - card) < 1, tag + ": title at " + titleX + ", cards at " + card)
                else
                    compare(titleX, 20, tag)
            }
            const items = findChild(view, "tabBarItems")
            const bar = items.parent
            verify(items.width <= 480 && items.width <= bar.width)
            compare(Math.round(items.x + items.width / 2), Math.round(bar.width / 2), "centred")
            const first = findChild(view, "tab.SetUp")
            const last = findChild(view, "tab.More")
            verify(last.mapToItem(bar, 0, 0).x + last.width - first.mapToItem(bar, 0, 0).x <= 480)
        }

        function test_pickingATabShowsItsStack() {
            const view = createTemporaryObject(tabViewComponent, host)
            const tab = findChild(view, "tab.SetUp")
            mouseClick(tab)
            compare(view.model.selectedTab, "SetUp")
            verify(findChild(view, "stack.SetUp").visible)
            verify(!findChild(view, "stack.Settings").visible)
        }

        // Real key events through the window: Ctrl+1 to Ctrl+4 and
        // Ctrl+Tab pick tabs; Escape, Alt+Left and Backspace go back.
        function test_keysPickTabsAndGoBack() {
            const view = createTemporaryObject(tabViewComponent, host)
            view.forceActiveFocus()
            const order = ["SetUp", "Settings", "Presets", "More"]
            for (let i = 0; i < 4; ++i) {
                keyClick(Qt.Key_1 + i, Qt.ControlModifier)
                compare(view.model.selectedTab, order[i])
                verify(findChild(view, "stack." + order[i]).visible)
            }
            keyClick(Qt.Key_Tab, Qt.ControlModifier)
            compare(view.model.selectedTab, "SetUp", "Ctrl+Tab goes round")
            keyClick(Qt.Key_Backtab, Qt.ControlModifier | Qt.ShiftModifier)
            compare(view.model.selectedTab, "More")

            keyClick(Qt.Key_2, Qt.ControlModifier)
            const stack = findChild(view, "stack.Settings")
            const settings = stack.currentScreen
            for (const back of [[Qt.Key_Escape, Qt.NoModifier], [Qt.Key_Left, Qt.AltModifier],
                                [Qt.Key_Backspace, Qt.NoModifier]]) {
                stack.push(settings.globalSettingsScreen, { settings: settings.globalModel })
                compare(stack.depth, 2)
                view.forceActiveFocus()
                keyClick(back[0], back[1])
                compare(stack.depth, 1, "back with key " + back[0])
            }
            keyClick(Qt.Key_Escape)
            compare(stack.depth, 1, "nothing to go back to")
            compare(view.model.selectedTab, "Settings")
        }

        // Ctrl+PageDown and Ctrl+PageUp go round the tabs as Ctrl+Tab and
        // Ctrl+Shift+Tab do.
        function test_ctrlPageDownAndPageUpPickTheNextAndPreviousTab() {
            const view = createTemporaryObject(tabViewComponent, host)
            view.forceActiveFocus()
            keyClick(Qt.Key_PageDown, Qt.ControlModifier)
            compare(view.model.selectedTab, "Presets")
            keyClick(Qt.Key_PageUp, Qt.ControlModifier)
            keyClick(Qt.Key_PageUp, Qt.ControlModifier)
            compare(view.model.selectedTab, "SetUp")
            keyClick(Qt.Key_PageUp, Qt.ControlModifier)
            compare(view.model.selectedTab, "More", "round from the first")
            keyClick(Qt.Key_PageDown, Qt.ControlModifier)
            compare(view.model.selectedTab, "SetUp", "round from the last")
        }

        // The tab bar is one stop on the Tab chain, after the shown screen,
        // at the selected tab; there the arrows pick tabs and the focus
        // stays on the bar, and Tab goes on into the shown screen.
        function test_theTabBarIsOnTheTabChain() {
            const view = createTemporaryObject(tabViewComponent, host)
            view.forceActiveFocus()
            const settingsTab = findChild(view, "tab.Settings")
            for (let i = 0; i < 40 && !settingsTab.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(settingsTab.activeFocus, "Tab reaches the selected tab")
            keyClick(Qt.Key_Right)
            compare(view.model.selectedTab, "Presets")
            verify(findChild(view, "tab.Presets").activeFocus, "the focus stays on the bar")
            keyClick(Qt.Key_End)
            compare(view.model.selectedTab, "More")
            keyClick(Qt.Key_Right)
            compare(view.model.selectedTab, "More", "no tab after the last")
            keyClick(Qt.Key_Home)
            compare(view.model.selectedTab, "SetUp")
            keyClick(Qt.Key_Left)
            compare(view.model.selectedTab, "SetUp")
            keyClick(Qt.Key_Right)
            const tab = findChild(view, "tab.Settings")
            verify(tab.activeFocus)
            compare(tab.Accessible.name, "Settings")

            // On into the shown screen, and back to the bar.
            keyClick(Qt.Key_Tab)
            verify(!view.tabBar.hasFocus)
            let inShownTab = false
            for (let item = view.Window.activeFocusItem; item; item = item.parent)
                inShownTab = inShownTab || item === findChild(view, "stack.Settings")
            verify(inShownTab, "Tab goes on into the shown tab")
            keyClick(Qt.Key_Backtab)
            verify(tab.activeFocus)
            // Only the selected tab is on the chain.
            keyClick(Qt.Key_Backtab)
            verify(!view.tabBar.hasFocus)
        }

        // F1 (and Ctrl+?) show the shortcuts window, which lists every
        // shortcut of the table, has the keys while it shows, and gives the
        // focus back to where it was when Escape (or Done) closes it.
        function test_theShortcutsWindowOpensOnF1AndGivesTheFocusBack_data() {
            return [{ tag: "F1 and Escape", key: Qt.Key_F1, modifiers: Qt.NoModifier, close: Qt.Key_Escape },
                    { tag: "Ctrl+? and Return on Done", key: Qt.Key_Question,
                      modifiers: Qt.ControlModifier | Qt.ShiftModifier, close: Qt.Key_Return }]
        }
        function test_theShortcutsWindowOpensOnF1AndGivesTheFocusBack(data) {
            const view = createTemporaryObject(tabViewComponent, host)
            const stack = findChild(view, "stack.Settings")
            tryVerify(() => stack.currentScreen !== null)
            const link = findChild(stack, "globalSettingsLink")
            link.forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key, data.modifiers)
            const sheet = view.shortcutsSheet
            tryVerify(() => sheet.settled && sheet.contentItem !== null)
            compare(sheet.Accessible.name, "Keyboard Shortcuts")
            tryVerify(() => findChild(sheet.contentItem, "doneButton").activeFocus, 2000, "Done has the focus")
            const content = sheet.contentItem
            for (const id of ["tab1", "nextTab", "previousTab", "help", "find", "new", "delete", "undo",
                              "menu", "refresh", "back", "closeWindow", "quit"]) {
                const row = findChild(content, "shortcut." + id)
                verify(row !== null, id + " is listed")
                verify(findChild(row, "shortcutRow").Accessible.name.endsWith(": " + KeyboardShortcuts.text(id)), id)
            }
            // The window's keys wait while it shows.
            keyClick(Qt.Key_3, Qt.ControlModifier)
            compare(view.model.selectedTab, "Settings")
            keyClick(data.close)
            tryVerify(() => !sheet.visible)
            tryVerify(() => link.activeFocus, 2000, "the focus is back where it was")
            keyClick(Qt.Key_3, Qt.ControlModifier)
            compare(view.model.selectedTab, "Presets", "the window's keys work again")
        }

        // A tab's tooltip names it and its keys, after the pointer rests.
        function test_aTabsTooltipNamesItsKeys() {
            const view = createTemporaryObject(tabViewComponent, host)
            const tab = findChild(view, "tab.Presets")
            mouseMove(tab, tab.width / 2, tab.height / 2)
            const tip = findChild(tab, "toolTip")
            tryVerify(() => tip.visible, 3000)
            compare(findChild(tip, "toolTipText").text, "Presets")
            compare(findChild(tip, "toolTipKeys").text, KeyboardShortcuts.text("tab3"))
            mouseMove(view, 10, 10)
            tryVerify(() => !tip.visible)
        }

        function test_badgeShowsNothingForZero() {
            const bar = createTemporaryObject(tabBarComponent, host, {
                tabs: [{ tag: "More", label: "More", symbol: "ellipsis", badge: 0 }] })
            verify(!badgeOf(bar, "More").visible)
            bar.tabs = [{ tag: "More", label: "More", symbol: "ellipsis", badge: 12 }]
            verify(badgeOf(bar, "More").visible)
            compare(findChild(badgeOf(bar, "More"), "badgeText").text, "12")
        }

        // A badge that changes keeps the tab items, so the keyboard focus
        // on the bar stays where it is.
        function test_aNewBadgeKeepsTheFocusOnTheBar() {
            const tabs = [{ tag: "Settings", label: "Settings", symbol: "gearshape", badge: 0 },
                          { tag: "More", label: "More", symbol: "ellipsis", badge: 0 }]
            const bar = createTemporaryObject(tabBarComponent, host, { tabs: tabs, selectedTab: "More" })
            const more = findChild(bar, "tab.More")
            more.forceActiveFocus(Qt.TabFocusReason)
            bar.tabs = [tabs[0], { tag: "More", label: "More", symbol: "ellipsis", badge: 3 }]
            verify(badgeOf(bar, "More").visible)
            verify(findChild(bar, "tab.More").activeFocus, "the focused tab is still there, focused")
            compare(findChild(bar, "tab.More"), more)
        }

        function test_badgeFollowsThePendingUpdates() {
            const view = createTemporaryObject(tabViewComponent, host)
            const bar = findChild(view, "tabBar")
            tryCompare(view.model, "pendingUpdateCount", 3, 10000)
            verify(badgeOf(bar, "More").visible)
            compare(findChild(badgeOf(bar, "More"), "badgeText").text, "3")
            verify(!badgeOf(bar, "Settings").visible)
            tryCompare(view.model, "isChecking", false)
        }

        function test_setUpShowsItsTwoSteps() {
            const view = createTemporaryObject(tabViewComponent, host)
            view.model.selectedTab = "SetUp"
            const stack = findChild(view, "stack.SetUp")
            verify(findChild(stack, "step1Text").text.length > 0)
            verify(findChild(stack, "step2Text").text.length > 0)
            verify(findChild(stack, "openSettingsLink") !== null)
            verify(findChild(stack, "openBrowserLink") !== null)
            compare(findChild(stack, "largeTitle").text, "Set Up")
        }

        function test_launchesAreCounted() {
            const first = createTemporaryObject(tabViewComponent, host)
            tryVerify(() => first.model.isStarted, 5000, "the start-up task runs once the view is shown")
            const count = first.model.launchCount
            verify(count >= 1)
            const second = createTemporaryObject(tabViewComponent, host)
            tryVerify(() => second.model.isStarted, 5000)
            compare(second.model.launchCount, count + 1)
        }
    }
}
