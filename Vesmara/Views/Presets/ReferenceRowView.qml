import QtQuick
import Vesmara.Platform
import Vesmara.Views

// One reference of a preset: the "safari" symbol in the accent colour and
// "1. example.com" (an item of a screen model's `references`). A tap, or
// Return with the keyboard focus, asks to open it; the screen's model
// decides whether it opens.
ListCell {
    id: cell
    drawsFocusRing: false

    property var reference: ({})
    signal openRequested()

    activeFocusOnTab: true
    separatorLeadingInset: 16 + 20 + 10
    Accessible.role: Accessible.Link
    Accessible.name: reference.text || ""
    Keys.onReturnPressed: openRequested()
    Keys.onEnterPressed: openRequested()
    Keys.onSpacePressed: openRequested()

    Item {
        implicitHeight: Math.max(20, label.implicitHeight)
        SymbolImage {
            id: symbol
            anchors.verticalCenter: parent.verticalCenter
            width: 20; height: 20
            name: "safari"
            color: Colors.accent
        }
        Text {
            id: label
            objectName: "referenceText"
            x: symbol.width + 10
            width: parent.width - x
            anchors.verticalCenter: parent.verticalCenter
            text: cell.reference.text || ""
            font: Fonts.subheadline
            color: Colors.label
            elide: Text.ElideMiddle
        }
        // The cell's own outline, around the padded content.
        FocusRing { target: cell; inset: -6 }
        // A mouse area over the whole cell (rather than the cell's tap
        // handler): it takes the press for itself, so in a sheet nothing
        // under the sheet sees it.
        MouseArea {
            anchors.fill: parent
            anchors.topMargin: -cell.topPadding
            anchors.bottomMargin: -cell.bottomPadding
            anchors.leftMargin: -cell.leftPadding
            anchors.rightMargin: -cell.rightPadding
            onClicked: cell.openRequested()
        }
    }
}
