import QtQuick
import QtQuick.Window
import Vesmara.Platform

// A divider line exactly one device pixel thick at every scale (half a
// point would fall between the pixel rows at scale 1 and vanish or show by
// position). Drawn without antialiasing, so it always fills one whole pixel
// row (or column) in the full colour, wherever it lies.
//
//   Hairline { width: parent.width }                    // horizontal
//   Hairline { vertical: true; height: parent.height }  // vertical
Rectangle {
    property bool vertical: false
    // One device pixel in the item's own units.
    readonly property real thickness: 1 / Math.max(1, Screen.devicePixelRatio)

    implicitWidth: vertical ? thickness : 0
    implicitHeight: vertical ? 0 : thickness
    width: vertical ? thickness : implicitWidth
    height: vertical ? implicitHeight : thickness
    antialiasing: false
    color: Colors.separator
}
