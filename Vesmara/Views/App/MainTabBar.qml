import QtQuick
import Brevant
import Vesmara.Platform
import Vesmara.Views

// The tab bar: one item per tab (symbol over label), the selected one in the
// accent colour, an optional numeric badge on an item (none for zero). It
// sits on an opaque bar colour under a hairline, so nothing scrolls through
// its items; in a wide window the items keep to a centred span of at most
// 120 points each, as a phone's bar has them, while the bar itself spans
// the window.
//
// The bar is one stop on the Tab chain, at the selected tab (after the
// shown screen's controls, as it sits below them); there Left and Right
// (Home, End) pick the tab beside it and keep the focus on the bar, and
// Return or Space picks the focused tab. Each tab's tooltip names its keys
// (`tabKeys`).
Item {
    id: bar

    // [{ tag, label, symbol, badge }]
    property var tabs: []
    property string selectedTab: ""
    // The keys that pick each tab, by tag, as the desktop writes them.
    property var tabKeys: ({})
    signal tabPicked(string tag)

    // The tab item that has the keyboard focus, if any.
    readonly property bool hasFocus: {
        for (let i = 0; i < tabItems.count; ++i) {
            const item = tabItems.itemAt(i)
            if (item && item.activeFocus)
                return true
        }
        return false
    }
    function itemOf(tag) {
        for (let i = 0; i < tabItems.count; ++i) {
            const item = tabItems.itemAt(i)
            if (item && item.modelData.tag === tag)
                return item
        }
        return null
    }
    // Picks the tab at `index` (kept within the bar) and gives it the focus.
    function pickFromKeys(index) {
        if (tabs.length === 0)
            return
        const next = Math.max(0, Math.min(tabs.length - 1, index))
        const tag = tabs[next].tag
        // The focus first: the tab that had it leaves the Tab chain.
        const item = itemOf(tag)
        if (item)
            item.forceActiveFocus(Qt.TabFocusReason)
        tabPicked(tag)
    }
    function selectedIndex() {
        for (let i = 0; i < tabs.length; ++i)
            if (tabs[i].tag === selectedTab)
                return i
        return 0
    }

    implicitHeight: 50

    Accessible.role: Accessible.PageTabList
    Accessible.ignored: !visible
    Accessible.name: Strings.text("Accessibility.Tabs")

    MaterialBackground { anchors.fill: parent; kind: "bar"; opaque: true }
    Hairline { objectName: "tabBarDivider"; width: parent.width }

    // The items keep a readable spread in a wide window, centred.
    readonly property real maximumItemsWidth: 120 * Math.max(1, tabs.length)

    Row {
        id: items
        objectName: "tabBarItems"
        width: Math.min(bar.width, bar.maximumItemsWidth)
        height: parent.height
        x: Math.round((bar.width - width) / 2)
        Repeater {
            id: tabItems
            // By position: a new list of the same tabs (a badge changed)
            // keeps the items, and the keyboard focus on them.
            model: bar.tabs.length
            delegate: Item {
                id: tabItem
                required property int index
                readonly property var modelData: bar.tabs[index] || ({ tag: "", label: "", symbol: "", badge: 0 })
                readonly property bool selected: modelData.tag === bar.selectedTab
                objectName: "tab." + modelData.tag
                width: items.width / Math.max(1, bar.tabs.length)
                height: bar.height
                activeFocusOnTab: selected
                Keys.onLeftPressed: bar.pickFromKeys(bar.selectedIndex() - 1)
                Keys.onRightPressed: bar.pickFromKeys(bar.selectedIndex() + 1)
                Keys.onPressed: event => {
                    if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
                        return
                    if (event.key === Qt.Key_Home) {
                        bar.pickFromKeys(0)
                        event.accepted = true
                    } else if (event.key === Qt.Key_End) {
                        bar.pickFromKeys(bar.tabs.length - 1)
                        event.accepted = true
                    }
                }
                Keys.onReturnPressed: bar.tabPicked(modelData.tag)
                Keys.onEnterPressed: bar.tabPicked(modelData.tag)
                Keys.onSpacePressed: bar.tabPicked(modelData.tag)
                Accessible.role: Accessible.PageTab
                Accessible.ignored: !visible
                Accessible.name: modelData.label
                Accessible.description: (modelData.badge || 0) > 0
                                        ? Strings.text("Accessibility.Badge").arg(modelData.badge) : ""
                Accessible.selected: selected
                Accessible.selectable: true
                Accessible.onPressAction: bar.tabPicked(modelData.tag)

                SymbolImage {
                    id: symbol
                    name: tabItem.modelData.symbol
                    pointSize: 22
                    color: tabItem.selected ? Colors.accent : Colors.gray
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 6
                }
                Text {
                    text: tabItem.modelData.label
                    font: Fonts.make(10, Font.Medium)
                    color: tabItem.selected ? Colors.accent : Colors.gray
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: symbol.bottom
                    anchors.topMargin: 3
                }
                Rectangle {
                    objectName: "badge"
                    visible: (tabItem.modelData.badge || 0) > 0
                    height: 18
                    width: Math.max(18, badgeText.implicitWidth + 10)
                    radius: 9
                    color: Colors.red
                    x: symbol.x + symbol.width - 6
                    y: 2
                    Text {
                        id: badgeText
                        objectName: "badgeText"
                        anchors.centerIn: parent
                        text: String(tabItem.modelData.badge || 0)
                        font: Fonts.make(13, Font.DemiBold)
                        color: "white"
                    }
                }
                TapHandler { onTapped: bar.tabPicked(tabItem.modelData.tag) }
                FocusRing { target: tabItem; inset: 3; radius: 8 }
                KitToolTip {
                    text: tabItem.modelData.label
                    keys: bar.tabKeys[tabItem.modelData.tag] || ""
                }
            }
        }
    }
}
