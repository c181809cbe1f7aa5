import QtQuick
import Vesmara.Platform

// The tab bar: one item per tab (symbol over label), the selected one in the
// accent colour, an optional numeric badge on an item (none for zero). It
// sits on an opaque bar colour under a hairline, so nothing scrolls through
// its items; in a wide window the items keep to a centred span of at most
// 120 points each, as a phone's bar has them, while the bar itself spans
// the window.
Item {
    id: bar

    // [{ tag, label, symbol, badge }]
    property var tabs: []
    property string selectedTab: ""
    signal tabPicked(string tag)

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
            model: bar.tabs
            delegate: Item {
                id: tabItem
                required property var modelData
                readonly property bool selected: modelData.tag === bar.selectedTab
                objectName: "tab." + modelData.tag
                width: items.width / Math.max(1, bar.tabs.length)
                height: bar.height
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
            }
        }
    }
}
