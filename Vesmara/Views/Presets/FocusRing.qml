import QtQuick
import Vesmara.Platform

// The keyboard focus mark: an accent outline around the item that has the
// active focus (placed inside it, filling it).
Rectangle {
    property Item target: parent
    property real inset: 2

    anchors.fill: parent
    anchors.margins: inset
    visible: target !== null && target.activeFocus
    color: "transparent"
    radius: 8
    border.width: 2
    border.color: Colors.accent
    z: 10
}
