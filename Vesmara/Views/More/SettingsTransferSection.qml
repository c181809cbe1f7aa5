import QtQuick
import Vesmara.Platform
import Vesmara.Views

// The More tab's section for the settings file: export everything the user
// made, import a file (with a preview of what it changes), or put back one
// of the automatic backups. The rows hand their work to `actions`.
ListSection {
    id: section

    required property SettingsTransferActions actions

    objectName: "transferSection"
    headerText: Strings.text("More.Transfer")
    footerText: Strings.text("More.Transfer.Description")

    component ActionRow: ListCell {
        id: row
        property string label: ""
        signal activated()
        drawsFocusRing: false
        interactive: true
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: label
        onClicked: activated()
        Keys.onReturnPressed: activated()
        Keys.onEnterPressed: activated()
        Keys.onSpacePressed: activated()
        Item {
            implicitHeight: rowLabel.implicitHeight
            Text {
                id: rowLabel
                width: parent.width
                text: row.label
                font: Fonts.body
                color: Colors.accent
                elide: Text.ElideRight
            }
            MoreFocusRing { target: row; anchors.margins: -8 }
        }
    }

    ActionRow {
        objectName: "exportSettingsRow"
        label: Strings.text("More.Transfer.Export")
        onActivated: section.actions.chooseExportFile(this)
    }
    ActionRow {
        objectName: "importSettingsRow"
        label: Strings.text("More.Transfer.Import")
        onActivated: section.actions.chooseImportFile(this)
    }
    ActionRow {
        objectName: "restoreBackupRow"
        label: Strings.text("More.Transfer.Restore")
        onActivated: section.actions.showBackups()
    }
}
