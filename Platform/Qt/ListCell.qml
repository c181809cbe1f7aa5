import QtQuick
import Vesmara.Platform

// One row of a ListSection: its content item, padded, at least 44 points
// high, with a separator under it unless it is the section's last row.
//
//   accessory: ListCell.None or ListCell.Disclosure (a chevron, for rows
//   that push a screen).
//   Tapping a row with interactive: true emits clicked().
Item {
    id: cell

    enum Accessory { None, Disclosure }

    default property Item content: null
    property int accessory: ListCell.None
    property bool interactive: accessory !== ListCell.None
    property real leftPadding: 16
    property real rightPadding: 16
    property real topPadding: 11
    property real bottomPadding: 11
    property real minimumHeight: 44
    // Where the separator under the row starts.
    property real separatorLeadingInset: leftPadding
    readonly property bool pressed: tap.pressed
    readonly property bool isLastRow: parent !== null && parent.lastRow === cell

    signal clicked()

    width: parent ? parent.width : implicitWidth
    implicitWidth: (content ? content.implicitWidth : 0) + leftPadding + rightPadding + accessoryArea.width
    implicitHeight: Math.max(minimumHeight, (content ? content.implicitHeight : 0) + topPadding + bottomPadding)

    onContentChanged: if (content) content.parent = holder

    Rectangle {
        anchors.fill: parent
        color: Colors.rowHighlight
        opacity: cell.interactive && tap.pressed ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }

    Item {
        id: holder
        x: cell.leftPadding
        width: cell.width - cell.leftPadding - cell.rightPadding - accessoryArea.width
        height: cell.height

        // Content that says it keeps its own width (fillsWidth: false) is not stretched.
        Binding { when: cell.content !== null && cell.content.fillsWidth !== false; target: cell.content; property: "width"; value: holder.width }
        Binding { when: cell.content !== null; target: cell.content; property: "y"; value: Math.round((holder.height - cell.content.height) / 2) }
    }

    Item {
        id: accessoryArea
        anchors.right: parent.right
        anchors.rightMargin: cell.rightPadding
        width: cell.accessory === ListCell.Disclosure ? 18 : 0
        height: parent.height
        SymbolImage {
            visible: cell.accessory === ListCell.Disclosure
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 8; height: 13
            name: "chevron.right"
            color: Colors.tertiaryLabel
        }
    }

    Hairline {
        visible: !cell.isLastRow
        x: cell.separatorLeadingInset
        y: cell.height - height
        width: cell.width - x
    }

    TapHandler {
        id: tap
        enabled: cell.interactive
        onTapped: cell.clicked()
    }
}
