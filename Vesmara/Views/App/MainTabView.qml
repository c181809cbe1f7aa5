import QtQuick
import QtQuick.Window
import Vesmara.Platform
import Vesmara.Views

// The app's root view: four tabs, each with its own navigation stack, over
// one preset library and one updater (the model). Opens on Settings.
Item {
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
        model: ["SetUp", "Settings", "Presets", "More"]
        delegate: Loader {
            id: tabLoader
            required property string modelData
            readonly property bool selected: tabView.model.selectedTab === modelData
            property bool visited: selected
            onSelectedChanged: if (selected) visited = true
            anchors.fill: parent
            visible: selected
            active: visited
            sourceComponent: NavigationStack {
                objectName: "stack." + tabLoader.modelData
                bottomInset: tabBar.height
                root: {
                    switch (tabLoader.modelData) {
                    case "SetUp": return setUpScreen
                    case "Settings": return settingsScreen
                    case "Presets": return presetsScreen
                    default: return moreScreen
                    }
                }
            }
        }
    }

    Component { id: setUpScreen; SetUpView {} }
    Component { id: settingsScreen; SettingsView { horizontalSizeClass: tabView.horizontalSizeClass } }
    Component { id: presetsScreen; PresetsView {} }
    Component { id: moreScreen; MoreView {} }

    MainTabBar {
        id: tabBar
        objectName: "tabBar"
        width: parent.width
        anchors.bottom: parent.bottom
        tabs: tabView.tabs
        selectedTab: tabView.model.selectedTab
        onTabPicked: tag => tabView.model.selectedTab = tag
    }
}
