import QtQuick
import Brevant
import Vesmara.Platform

// A full-width strip above (placement "top") or below ("bottom") a screen's
// content, on the bar material unless isBackgroundSolid, with a hairline
// along the edge that faces the content.
//
//   BarAccessory {
//       placement: "bottom"
//       Row { padding: 12; spacing: 8; BarAccessoryButton { text: "Shared.Add" } }
//   }
Item {
    id: bar

    // "top" or "bottom".
    property string placement: "top"
    property bool isBackgroundSolid: false
    // The content, stretched to the bar's full width.
    default property Item content: null

    // One third of a point, but never thinner than one device pixel.
    readonly property real hairlineThickness: Math.max(1 / 3, 1 / Math.max(1, Screen.devicePixelRatio))

    width: parent ? parent.width : implicitWidth
    implicitWidth: content ? content.implicitWidth : 0
    implicitHeight: content ? content.implicitHeight : 0

    onContentChanged: if (content) content.parent = background

    ConditionalBackground {
        id: background
        anchors.fill: parent
        isSolid: bar.isBackgroundSolid

        // The top bar adds the bar material of its own.
        MaterialBackground {
            objectName: "topMaterial"
            anchors.fill: parent
            kind: "bar"
            visible: bar.placement === "top"
            z: -1
        }
    }

    Binding { when: bar.content !== null; target: bar.content; property: "width"; value: bar.width }

    Rectangle {
        id: hairline
        objectName: "hairline"
        width: bar.width
        height: bar.hairlineThickness
        y: bar.placement === "top" ? bar.height - height : 0
        color: Colors.withOpacity(Colors.label, 0.2)
    }
}
