import QtQuick
import Vesmara.Platform

// A tooltip for a control: once the pointer has rested on the control for
// a moment, a small label under it says what the control does and, in a
// quieter colour, the keys that do the same (`keys`, as the desktop writes
// them: "Ctrl+N"). Put it inside the control; it fills the control, takes
// no presses and goes as soon as the pointer leaves or the keyboard focus
// moves.
//
// The label is drawn over the whole window (on its content item), so no
// list or card clips it, and it keeps inside the window.
Item {
    id: tip

    property string text: ""
    property string keys: ""
    property int delay: 600
    readonly property bool shown: bubble.visible
    readonly property alias label: bubble

    anchors.fill: parent

    HoverHandler {
        id: hover
        onHoveredChanged: {
            if (!hovered)
                tip.hide()
            else if (tip.text.length > 0 || tip.keys.length > 0)
                wait.restart()
        }
    }
    // A press ends it (a click that opens something would leave it over
    // what opened).
    Connections {
        target: tip.Window.window
        function onActiveFocusItemChanged() { if (bubble.visible) tip.hide() }
    }
    Timer {
        id: wait
        interval: tip.delay
        onTriggered: tip.show()
    }
    onVisibleChanged: if (!visible) hide()

    function show() {
        const window = tip.Window.window
        if (!window || !hover.hovered || !tip.visible)
            return
        bubble.parent = window.contentItem
        const below = tip.mapToItem(window.contentItem, tip.width / 2, tip.height)
        const x = Math.round(below.x - bubble.width / 2)
        bubble.x = Math.max(4, Math.min(x, window.contentItem.width - bubble.width - 4))
        let y = Math.round(below.y + 6)
        if (y + bubble.height > window.contentItem.height - 4)
            y = Math.round(tip.mapToItem(window.contentItem, 0, 0).y - bubble.height - 6)
        bubble.y = y
        bubble.visible = true
    }
    function hide() {
        wait.stop()
        bubble.visible = false
    }

    Rectangle {
        id: bubble
        objectName: "toolTip"
        visible: false
        z: 1000
        width: texts.implicitWidth + 16
        height: texts.implicitHeight + 8
        radius: 6
        color: Platform.dark ? "#3a3a3c" : "#fbfbfd"
        border.width: 1
        border.color: Colors.withOpacity(Colors.label, 0.15)

        Accessible.role: Accessible.ToolTip
        Accessible.name: tip.keys.length > 0 ? tip.text + " (" + tip.keys + ")" : tip.text
        Accessible.ignored: !visible

        Row {
            id: texts
            anchors.centerIn: parent
            spacing: 8
            Text {
                objectName: "toolTipText"
                visible: text.length > 0
                text: tip.text
                font: Fonts.footnote
                color: Colors.label
            }
            Text {
                objectName: "toolTipKeys"
                visible: text.length > 0
                text: tip.keys
                font: Fonts.footnote
                color: Colors.secondaryLabel
            }
        }
    }
    Component.onDestruction: bubble.visible = false
}
