import QtQuick
import Vesmara.Platform

// The mark of keyboard focus: an accent outline a little outside the
// control it belongs to (its parent unless told otherwise), shown while
// that control has the active focus.
Rectangle {
    property Item target: parent
    property real outset: 3

    anchors.fill: parent
    anchors.margins: -outset
    radius: 6
    color: "transparent"
    border.width: 2
    border.color: Colors.accent
    visible: target !== null && target.activeFocus
}
