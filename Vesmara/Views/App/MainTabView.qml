import QtQuick
import QtQuick.Window
import Vesmara.Platform
import Vesmara.Views

// The app's root view: four tabs, each with its own navigation stack, over
// one preset library and one updater (the model). Opens on Settings.
//
// Keys (the table of KeyboardShortcuts, which the shortcuts window lists):
// Ctrl+1 to Ctrl+4, Ctrl+Tab / Ctrl+PageDown and Ctrl+Shift+Tab /
// Ctrl+PageUp pick a tab, Ctrl+W closes the window, Ctrl+Q quits, F1 and
// Ctrl+? show the shortcuts window, Ctrl+F asks the shown screen to search
// its list (its `startSearch()`, where it has one); Escape, Alt+Left, or
// Backspace outside a text field go back on the shown tab. Sheets, alerts
// and menus sit above this view and keep their keys to themselves.
//
// Keys act only on what is shown: a hidden tab is disabled as well as
// invisible, so nothing in it has the keyboard focus, takes a key or is on
// the Tab chain. Picking a tab moves the focus that was in the tab view
// into the shown tab, to the item that had it when the tab was left (each
// tab's loader is a focus scope that keeps it). When the tab bar has the
// focus, it keeps it.
FocusScope {
    id: tabView

    property MainTabModel model: MainTabModel { services: appServices }
    // "regular" from 700 points wide, else "compact".
    readonly property string horizontalSizeClass: width >= 700 ? "regular" : "compact"
    readonly property var tabs: [
        { tag: "SetUp", label: Strings.text("Tab.SetUp"), symbol: "checklist", badge: 0 },
        { tag: "Settings", label: Strings.text("Tab.Settings"), symbol: "gearshape", badge: 0 },
        { tag: "Presets", label: Strings.text("Tab.Presets"), symbol: "star", badge: 0 },
        { tag: "More", label: Strings.text("Tab.More"), symbol: "ellipsis", badge: model.pendingUpdateCount },
    ]

    readonly property var tabTags: ["SetUp", "Settings", "Presets", "More"]
    // The shown tab's navigation stack.
    function currentStack() {
        const loader = stacks.itemAt(tabTags.indexOf(model.selectedTab))
        return loader ? loader.item : null
    }

    // The window's keys are this view's while the focus is in it (or
    // nowhere): not while a sheet, an alert or a menu above it has it.
    readonly property bool ownsKeys: {
        const focused = Window.activeFocusItem
        if (!focused || (Window.window && focused === Window.window.contentItem))
            return true
        for (let item = focused; item; item = item.parent)
            if (item === tabView)
                return true
        return false
    }

    // The shown tab takes the keyboard focus, unless something above the
    // tab view (a sheet, an alert) has it.
    function focusShownTab() {
        const loader = stacks.itemAt(tabTags.indexOf(model.selectedTab))
        if (loader && ownsKeys && !tabBar.hasFocus)
            loader.forceActiveFocus(Qt.OtherFocusReason)
    }
    Connections {
        target: tabView.model
        function onSelectedTabChanged() { tabView.focusShownTab() }
    }

    function selectTab(index) {
        if (index >= 0 && index < tabTags.length)
            model.selectedTab = tabTags[index]
    }
    // One screen back on the shown tab; false when it is at its root.
    function goBack() {
        const stack = currentStack()
        if (!stack || stack.depth <= 1)
            return false
        stack.pop()
        return true
    }

    Keys.onPressed: event => {
        const plain = !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier | Qt.ShiftModifier))
        if ((event.key === Qt.Key_Escape && plain)
                || (event.key === Qt.Key_Left && (event.modifiers & Qt.AltModifier))
                || (event.key === Qt.Key_Backspace && plain)
                || event.key === Qt.Key_Back)
            event.accepted = tabView.goBack()
    }

    Repeater {
        model: tabView.tabTags
        delegate: Item {
            required property int index
            Shortcut {
                sequences: KeyboardShortcuts.sequences("tab" + (index + 1))
                enabled: tabView.ownsKeys
                onActivated: tabView.selectTab(index)
            }
        }
    }
    Shortcut {
        sequences: KeyboardShortcuts.sequences("nextTab")
        enabled: tabView.ownsKeys
        onActivated: tabView.selectTab((tabView.tabTags.indexOf(tabView.model.selectedTab) + 1) % tabView.tabTags.length)
    }
    Shortcut {
        sequences: KeyboardShortcuts.sequences("previousTab")
        enabled: tabView.ownsKeys
        onActivated: tabView.selectTab((tabView.tabTags.indexOf(tabView.model.selectedTab) + tabView.tabTags.length - 1)
                                       % tabView.tabTags.length)
    }
    Shortcut {
        sequences: KeyboardShortcuts.sequences("closeWindow")
        enabled: tabView.ownsKeys
        onActivated: if (tabView.Window.window) tabView.Window.window.close()
    }
    Shortcut {
        sequences: KeyboardShortcuts.sequences("quit")
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }
    Shortcut {
        sequences: KeyboardShortcuts.sequences("help")
        enabled: tabView.ownsKeys
        onActivated: tabView.showShortcuts()
    }
    // The shown screen's search, where it has one.
    Shortcut {
        sequences: KeyboardShortcuts.sequences("find")
        enabled: tabView.ownsKeys
        onActivated: {
            const stack = tabView.currentStack()
            const screen = stack ? stack.currentScreen : null
            if (screen && typeof screen.startSearch === "function")
                screen.startSearch()
        }
    }

    // The shortcuts window: a sheet over the whole window, built the first
    // time it is asked for. It gives the focus back to where it was.
    function showShortcuts() {
        shortcutsSheet.opened = true
        shortcutsSheet.showing = true
    }
    readonly property alias shortcutsSheet: shortcutsSheet
    readonly property alias tabBar: tabBar
    Sheet {
        id: shortcutsSheet
        objectName: "shortcutsSheet"
        property bool opened: false
        parent: tabView.Window.window ? tabView.Window.window.contentItem : tabView
        presentsAsDialog: tabView.horizontalSizeClass === "regular"
        title: Strings.text("Shortcuts.Title")
        content: opened ? Qt.createComponent(Qt.resolvedUrl("KeyboardShortcutsView.qml")) : null
        Connections {
            target: shortcutsSheet.contentItem
            function onDismissRequested() { shortcutsSheet.dismiss() }
        }
    }

    // The start-up task runs once the view is on screen, after its first
    // frame: it writes to the settings store and starts the version check,
    // none of which the first picture needs.
    Connections {
        target: tabView.Window.window
        enabled: !tabView.model.isStarted
        function onFrameSwapped() { Qt.callLater(tabView.model.start) }
    }
    Timer {
        // Without a window (or one that never draws), start anyway.
        interval: 500
        running: !tabView.model.isStarted
        onTriggered: tabView.model.start()
    }

    // Each tab's stack is built the first time the tab is shown. The model
    // is the fixed list of tags rather than `tabs`, which is rebuilt whenever
    // a badge changes: a new model would rebuild every stack and lose the
    // screens' state (an open sheet, typed text).
    Repeater {
        id: stacks
        model: tabView.tabTags
        delegate: Loader {
            id: tabLoader
            required property string modelData
            required property int index
            readonly property bool selected: tabView.model.selectedTab === modelData
            property bool visited: selected
            onSelectedChanged: if (selected) visited = true
            anchors.fill: parent
            visible: selected
            enabled: selected
            active: visited
            // The shown tab's page; a hidden tab is not in the tree at all.
            Accessible.role: Accessible.Pane
            Accessible.name: tabView.tabs[index].label
            Accessible.ignored: !visible
            sourceComponent: NavigationStack {
                objectName: "stack." + tabLoader.modelData
                bottomInset: tabBar.height
                root: {
                    switch (tabLoader.modelData) {
                    case "SetUp": return Qt.createComponent(Qt.resolvedUrl("../SetUp/SetUpView.qml"))
                    case "Settings": return settingsScreen
                    case "Presets": return Qt.createComponent(Qt.resolvedUrl("../Presets/PresetsView.qml"))
                    default: return Qt.createComponent(Qt.resolvedUrl("../More/MoreView.qml"))
                    }
                }
            }
        }
    }

    // The Settings tab opens first; the other tabs' screens (and all they
    // are made of) are read only when their tab is first shown.
    Component { id: settingsScreen; SettingsView { horizontalSizeClass: tabView.horizontalSizeClass } }

    MainTabBar {
        id: tabBar
        objectName: "tabBar"
        width: parent.width
        anchors.bottom: parent.bottom
        tabs: tabView.tabs
        tabKeys: ({ SetUp: KeyboardShortcuts.text("tab1"), Settings: KeyboardShortcuts.text("tab2"),
                    Presets: KeyboardShortcuts.text("tab3"), More: KeyboardShortcuts.text("tab4") })
        selectedTab: tabView.model.selectedTab
        onTabPicked: tag => tabView.model.selectedTab = tag
    }
}
