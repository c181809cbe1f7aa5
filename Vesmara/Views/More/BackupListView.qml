import QtQuick
import Vesmara.Platform
import Vesmara.Views

// The automatic backups, newest first: when each was taken and before
// what. Choosing one shows what putting it back changes (the import
// preview), where Restore puts it back.
//
// From the keyboard: the newest backup has the focus when the sheet opens;
// Tab and the arrow keys go through the backups, Return or Space chooses
// one, Escape closes.
Item {
    id: backups

    required property SettingsTransferModel model
    readonly property Item initialFocusItem: rows.count > 0 ? rows.itemAt(0) : doneText
    readonly property alias rows: rows

    signal dismissRequested()

    MouseArea {
        anchors.fill: parent
        z: -1
        acceptedButtons: Qt.AllButtons
    }

    Item {
        id: bar
        width: parent.width
        height: 52
        Text {
            objectName: "backupsTitle"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 2 * 90)
            text: Strings.text("Transfer.Backups.Title")
            font: Fonts.headline
            color: Colors.label
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            id: doneText
            objectName: "doneText"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: text
            Keys.onReturnPressed: backups.dismissRequested()
            Keys.onEnterPressed: backups.dismissRequested()
            Keys.onSpacePressed: backups.dismissRequested()
            FocusRing { inset: -5; radius: 8 }
            text: Strings.text("Shared.Done")
            font: Fonts.headline
            color: Colors.accent
            opacity: doneArea.pressed ? 0.5 : 1
            MouseArea { id: doneArea; anchors.fill: parent; anchors.margins: -8; onClicked: backups.dismissRequested() }
        }
    }

    GroupedList {
        id: list
        objectName: "backupList"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        scrollContentBackgroundHidden: true
        topPadding: 0

        ListSection {
            footerText: Strings.text("Transfer.Backups.Description")

            ListCell {
                objectName: "noBackups"
                visible: rows.count === 0
                Text {
                    text: Strings.text("Transfer.Backups.None")
                    font: Fonts.body
                    color: Colors.secondaryLabel
                    wrapMode: Text.Wrap
                }
            }
            Repeater {
                id: rows
                model: backups.model.backups
                delegate: ListCell {
                    id: backupRow
                    required property var modelData
                    required property int index
                    objectName: "backup." + modelData.name
                    accessory: ListCell.Disclosure
                    drawsFocusRing: false
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.date + ", " + modelData.reason
                    onClicked: backups.model.prepareRestore(index)
                    Keys.onReturnPressed: backups.model.prepareRestore(index)
                    Keys.onEnterPressed: backups.model.prepareRestore(index)
                    Keys.onSpacePressed: backups.model.prepareRestore(index)
                    Keys.onDownPressed: if (index + 1 < rows.count) rows.itemAt(index + 1).forceActiveFocus()
                    Keys.onUpPressed: if (index > 0) rows.itemAt(index - 1).forceActiveFocus()
                    Item {
                        implicitHeight: column.implicitHeight
                        Column {
                            id: column
                            width: parent.width
                            spacing: 2
                            Text {
                                width: parent.width
                                text: backupRow.modelData.date
                                font: Fonts.body
                                color: Colors.label
                                elide: Text.ElideRight
                            }
                            Text {
                                width: parent.width
                                text: backupRow.modelData.reason
                                font: Fonts.footnote
                                color: Colors.secondaryLabel
                                elide: Text.ElideRight
                            }
                        }
                        MoreFocusRing { target: backupRow; anchors.margins: -8 }
                    }
                }
            }
        }
    }
}
