import QtQuick
import Vesmara.Platform

// One row of a ListSection: its content item, padded, at least 44 points
// high, with a separator under it unless it is the section's last row.
//
//   accessory: ListCell.None or ListCell.Disclosure (a chevron, for rows
//   that push a screen).
//   Tapping a row with interactive: true emits clicked(); such a row also
//   takes the keyboard focus on Tab (with a ring), and Return, Enter or
//   Space click it.
//
// For assistive technology an interactive row (or one that takes the
// focus) is a button named `accessibleName` (its press action clicks it); a
// row that only shows things is no object of its own, its texts are. A
// hidden row is not in the tree.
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
    // Whether the cell draws its own mark of keyboard focus (off where the
    // content draws one).
    property bool drawsFocusRing: true
    // Where the separator under the row starts.
    property real separatorLeadingInset: leftPadding
    readonly property bool pressed: tap.pressed
    readonly property bool isLastRow: parent !== null && parent.lastRow === cell
    property string accessibleName: ""

    signal clicked()

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.ignored: !(interactive || activeFocusOnTab) || !visible
    Accessible.onPressAction: if (cell.interactive) cell.clicked()

    width: parent ? parent.width : implicitWidth
    implicitWidth: (content ? content.implicitWidth : 0) + leftPadding + rightPadding + accessoryArea.width
    implicitHeight: Math.max(minimumHeight, (content ? content.implicitHeight : 0) + topPadding + bottomPadding)

    onContentChanged: if (content) content.parent = holder

    activeFocusOnTab: interactive && enabled
    // Taking the focus scrolls the row into the list's sight.
    onActiveFocusChanged: {
        if (!activeFocus) return
        let list = parent
        while (list && list.contentY === undefined)
            list = list.parent
        if (!list || !list.contentItem) return
        const top = mapToItem(list.contentItem, 0, 0).y
        if (top < list.contentY)
            list.contentY = Math.max(0, top - 8)
        else if (top + height > list.contentY + list.height - (list.bottomPadding || 0))
            list.contentY = Math.min(Math.max(0, list.contentHeight - list.height),
                                     top + height + (list.bottomPadding || 0) - list.height)
    }
    Keys.onPressed: event => {
        if (cell.interactive && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                 || event.key === Qt.Key_Space)) {
            event.accepted = true
            cell.clicked()
        }
    }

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

    // The keyboard focus mark.
    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        anchors.margins: 2
        z: 10
        visible: cell.activeFocus && cell.drawsFocusRing
        color: "transparent"
        radius: 8
        border.width: 2
        border.color: Colors.accent
    }

    TapHandler {
        id: tap
        enabled: cell.interactive
        onTapped: cell.clicked()
    }
}
