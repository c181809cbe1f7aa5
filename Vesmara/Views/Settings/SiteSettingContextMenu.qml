import QtQuick
import Brevant
import Vesmara.Platform
import Vesmara.Views

// A site row's context menu: edit, copy the user agent, and delete last. The row
// makes it by address (SiteSettingListRow.contextMenu), so that a list
// without rows reads neither it nor the kit's menu (and the Controls style
// it is drawn with).
KitMenu {
    id: contextMenu
    objectName: "contextMenu"

    // The row the menu is for.
    required property SiteSettingListRow row

    title: row.domain
    implicitWidth: 220

    KitMenuItem {
        objectName: "contextEdit"
        text: Strings.text("Shared.Edit")
        symbol: "pencil"
        onTriggered: row.editRequested()
    }
    KitMenuItem {
        objectName: "contextCopy"
        text: Strings.text("Presets.CopyUserAgent")
        symbol: "doc.on.doc"
        onTriggered: Pasteboard.setText(row.userAgent)
    }
    KitMenuItem {
        id: deleteItem
        objectName: "contextDelete"
        text: Strings.text("Shared.Delete")
        symbol: "trash"
        contentItem: Row {
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: deleteItem.availableWidth - 26
                text: deleteItem.text
                font: deleteItem.font
                color: Colors.red
                elide: Text.ElideRight
            }
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                width: 18; height: 18
                name: deleteItem.symbol
                color: Colors.red
            }
        }
        onTriggered: row.deleteRequested(false, true)
    }
}
