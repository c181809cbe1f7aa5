import QtQuick
import Brevant
import Vesmara.Platform

// The usual menu of a text field (a TextInput or TextEdit, the `target`):
// "Shared.Cut", "Shared.Copy", "Shared.Paste" and "Shared.SelectAll", on a
// right click (or open()). Place it inside the field.
Item {
    id: textMenu

    property Item target: parent
    readonly property alias menu: menu
    readonly property bool hasSelection: target !== null && target.selectedText.length > 0
    readonly property bool editable: target !== null && !target.readOnly && target.enabled

    function open(x, y) {
        if (!target) return
        target.forceActiveFocus(Qt.PopupFocusReason)
        menu.popup(target, x, y)
    }

    anchors.fill: parent

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => textMenu.open(eventPoint.position.x, eventPoint.position.y)
    }

    KitMenu {
        id: menu
        objectName: "textEditMenu"
        title: Strings.text("Shared.Edit")
        implicitWidth: 200
        KitMenuItem {
            objectName: "textEditMenu.cut"
            text: Strings.text("Shared.Cut")
            enabled: textMenu.hasSelection && textMenu.editable
            onTriggered: textMenu.target.cut()
        }
        KitMenuItem {
            objectName: "textEditMenu.copy"
            text: Strings.text("Shared.Copy")
            enabled: textMenu.hasSelection
            onTriggered: textMenu.target.copy()
        }
        KitMenuItem {
            objectName: "textEditMenu.paste"
            text: Strings.text("Shared.Paste")
            enabled: textMenu.editable && textMenu.target.canPaste
            onTriggered: textMenu.target.paste()
        }
        KitMenuItem {
            objectName: "textEditMenu.selectAll"
            text: Strings.text("Shared.SelectAll")
            enabled: textMenu.target !== null && textMenu.target.text.length > 0
            onTriggered: textMenu.target.selectAll()
        }
    }
}
