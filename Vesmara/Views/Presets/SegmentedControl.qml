import QtQuick
import Vesmara.Platform
import Vesmara.Views

// A segmented control: segments side by side on a grey track, the chosen
// one on a raised thumb. Tapping a segment chooses it; with the keyboard
// focus, the left and right arrow keys move the choice.
Item {
    id: control

    // The segments' texts, and the value each one stands for.
    property var titles: []
    property var values: []
    property var value
    // Its title, for assistive technology (it is not displayed).
    property string title: ""

    signal picked(var value)

    readonly property int currentIndex: values.indexOf(value)

    function pick(index) {
        if (index >= 0 && index < values.length && values[index] !== value)
            picked(values[index])
    }

    implicitHeight: Platform.isAtLeast26 ? 36 : 32
    implicitWidth: 280
    activeFocusOnTab: true
    Accessible.role: Accessible.PageTabList
    Accessible.name: title
    Accessible.ignored: !visible

    Keys.onLeftPressed: pick(currentIndex - 1)
    Keys.onRightPressed: pick(currentIndex + 1)

    Rectangle {
        id: track
        anchors.fill: parent
        radius: Platform.isAtLeast26 ? height / 2 : 9
        color: Colors.fill
    }
    Rectangle {
        id: thumb
        visible: control.currentIndex >= 0
        readonly property real segmentWidth: (control.width - 4) / Math.max(1, control.values.length)
        x: 2 + Math.max(0, control.currentIndex) * segmentWidth
        y: 2
        width: segmentWidth
        height: control.height - 4
        radius: Platform.isAtLeast26 ? height / 2 : 7
        color: Platform.dark ? "#636366" : "#ffffff"
        border.width: control.activeFocus ? 2 : 0
        border.color: Colors.accent
        Behavior on x { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    }
    Row {
        x: 2
        y: 2
        Repeater {
            model: control.titles
            delegate: Item {
                id: segment
                required property string modelData
                required property int index
                objectName: "segment." + control.values[index]
                width: thumb.segmentWidth
                height: control.height - 4
                Accessible.role: Accessible.PageTab
                Accessible.ignored: !visible
                Accessible.name: modelData
                Accessible.selected: control.currentIndex === index
                Accessible.selectable: true
                Accessible.onPressAction: control.pick(segment.index)

                Text {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 8)
                    text: segment.modelData
                    font: Fonts.make(Fonts.footnoteSize, control.currentIndex === segment.index ? Font.DemiBold : Font.Medium)
                    color: Colors.label
                    elide: Text.ElideRight
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: control.pick(segment.index)
                }
            }
        }
    }
}
