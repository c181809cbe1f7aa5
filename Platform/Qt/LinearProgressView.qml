import QtQuick
import Vesmara.Platform

// The platform's linear progress bar: value of a total of 1 on a thin
// rounded track.
Item {
    id: bar
    property real value: 0
    property color tint: Colors.accent

    readonly property real fraction: Math.max(0, Math.min(1, value))

    implicitWidth: 200
    implicitHeight: 4

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Colors.fill
    }
    Rectangle {
        id: fill
        width: bar.width * bar.fraction
        height: parent.height
        radius: height / 2
        color: bar.tint
        Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    }
}
