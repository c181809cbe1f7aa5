import QtQuick
import Brevant
import Vesmara.Platform

// The context menu of a preset row: "Shared.Edit" (rows that open a
// preset), "Presets.CopyUserAgent", then the same action as the row's swipe
// ("Presets.Hide", "Presets.Unhide" or "Shared.Delete"), last as the
// action that takes the row away; only Delete is red, hiding and unhiding
// lose nothing.
// One menu serves all the rows of a screen: open it with openFor().
KitMenu {
    id: menu

    // "hide", "unhide" or "delete".
    property string kind: "hide"
    property bool canEdit: true
    // The row it was opened for, given back with each request.
    property var target: null

    signal actionRequested(var target)
    signal editRequested(var target)
    signal copyRequested(var target)

    function openFor(row, rowTarget, kindOfRow, editable, x, y) {
        title = row.displayName || ""
        target = rowTarget
        kind = kindOfRow
        canEdit = editable
        popup(row, x, y)
    }

    objectName: "presetContextMenu"
    implicitWidth: 240

    KitMenuItem {
        objectName: "context.edit"
        visible: menu.canEdit
        height: visible ? implicitHeight : 0
        text: Strings.text("Shared.Edit")
        symbol: "pencil"
        onTriggered: menu.editRequested(menu.target)
    }
    KitMenuItem {
        objectName: "context.copy"
        text: Strings.text("Presets.CopyUserAgent")
        symbol: "doc.on.doc"
        onTriggered: menu.copyRequested(menu.target)
    }
    KitMenuItem {
        id: primary
        objectName: "context." + menu.kind
        readonly property bool destructive: menu.kind === "delete"
        text: Strings.text(menu.kind === "hide" ? "Presets.Hide"
                           : menu.kind === "unhide" ? "Presets.Unhide" : "Shared.Delete")
        symbol: menu.kind === "hide" ? "eye.slash" : menu.kind === "unhide" ? "eye" : "trash"
        contentItem: Row {
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: primary.availableWidth - 26
                text: primary.text
                font: primary.font
                color: primary.destructive ? Colors.red : Colors.label
                elide: Text.ElideRight
            }
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                width: 18; height: 18
                name: primary.symbol
                color: primary.destructive ? Colors.red : Colors.label
            }
        }
        onTriggered: menu.actionRequested(menu.target)
    }
}
