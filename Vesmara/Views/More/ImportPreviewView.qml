import QtQuick
import Vesmara.Platform
import Vesmara.Views

// The import preview: what the chosen file changes (the global setting,
// the sites and the presets, each added, changed or removed), the choice
// between merging and replacing, and Import (or, for a backup, Restore).
// Nothing is written before Import.
//
// From the keyboard: the merge/replace choice has the focus when the sheet
// opens (the arrow keys change it), Tab goes on to Cancel and Import,
// Return imports, Escape cancels.
Item {
    id: preview

    required property SettingsTransferModel model
    readonly property Item initialFocusItem: modePicker.visible ? modePicker : confirmText
    readonly property alias list: list
    readonly property alias modePicker: modePicker
    readonly property alias confirmButton: confirmText
    readonly property alias cancelButton: cancelText

    signal dismissRequested()

    function confirm() { preview.model.confirm() }
    function cancel() {
        preview.model.cancel()
        preview.dismissRequested()
    }
    Keys.onReturnPressed: confirm()
    Keys.onEnterPressed: confirm()

    // Presses on the sheet stay on it.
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
            id: cancelText
            objectName: "cancelText"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: text
            Keys.onReturnPressed: preview.cancel()
            Keys.onEnterPressed: preview.cancel()
            Keys.onSpacePressed: preview.cancel()
            FocusRing { inset: -5; radius: 8 }
            text: Strings.text("Shared.Cancel")
            font: Fonts.body
            color: Colors.accent
            opacity: cancelArea.pressed ? 0.5 : 1
            MouseArea { id: cancelArea; anchors.fill: parent; anchors.margins: -8; onClicked: preview.cancel() }
        }
        Text {
            objectName: "previewTitle"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 2 * 110)
            text: Strings.text(preview.model.restoring ? "Transfer.Restore.Title" : "Transfer.Preview.Title")
            font: Fonts.headline
            color: Colors.label
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            id: confirmText
            objectName: "confirmText"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: text
            Keys.onReturnPressed: preview.confirm()
            Keys.onEnterPressed: preview.confirm()
            Keys.onSpacePressed: preview.confirm()
            FocusRing { inset: -5; radius: 8 }
            text: Strings.text(preview.model.restoring ? "Transfer.Restore" : "Transfer.Import")
            font: Fonts.headline
            color: Colors.accent
            opacity: confirmArea.pressed ? 0.5 : 1
            MouseArea { id: confirmArea; anchors.fill: parent; anchors.margins: -8; onClicked: preview.confirm() }
        }
    }

    GroupedList {
        id: list
        objectName: "previewList"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        scrollContentBackgroundHidden: true
        topPadding: 0

        Column {
            width: parent ? parent.width : 0
            leftPadding: list.cardMargin + 4
            rightPadding: list.cardMargin + 4
            spacing: 10

            Text {
                objectName: "previewSource"
                width: parent.width - parent.leftPadding - parent.rightPadding
                text: Strings.text(preview.model.restoring ? "Transfer.Restore.From" : "Transfer.Preview.From")
                          .arg(preview.model.fileName)
                font: Fonts.subheadline
                color: Colors.secondaryLabel
                wrapMode: Text.Wrap
            }
            SegmentedControl {
                id: modePicker
                objectName: "modePicker"
                visible: !preview.model.restoring
                width: parent.width - parent.leftPadding - parent.rightPadding
                title: Strings.text("Transfer.Mode")
                titles: [Strings.text("Transfer.Mode.Merge"), Strings.text("Transfer.Mode.Replace")]
                values: ["merge", "replace"]
                value: preview.model.mode
                onPicked: value => preview.model.mode = value
            }
            Text {
                objectName: "modeDescription"
                width: parent.width - parent.leftPadding - parent.rightPadding
                text: Strings.text(preview.model.restoring ? "Transfer.Restore.Description"
                                   : preview.model.mode === "replace" ? "Transfer.Mode.Replace.Description"
                                                                      : "Transfer.Mode.Merge.Description")
                font: Fonts.footnote
                color: Colors.secondaryLabel
                wrapMode: Text.Wrap
            }
        }

        ListSection {
            objectName: "noChanges"
            visible: preview.model.changeCount === 0
            ListCell {
                Text {
                    text: Strings.text("Transfer.NoChanges")
                    font: Fonts.body
                    color: Colors.secondaryLabel
                    wrapMode: Text.Wrap
                }
            }
        }

        Repeater {
            model: preview.model.sections
            delegate: ListSection {
                id: changeSection
                required property var modelData
                objectName: "changes." + modelData.title
                headerText: modelData.title
                footerText: modelData.summary

                Repeater {
                    model: changeSection.modelData.rows
                    delegate: ListCell {
                        id: changeRow
                        required property var modelData
                        objectName: "change." + modelData.title
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.accessibleName
                        Item {
                            implicitHeight: Math.max(badge.height, texts.implicitHeight)
                            Rectangle {
                                id: badge
                                anchors.verticalCenter: parent.verticalCenter
                                width: 22
                                height: 22
                                radius: 11
                                color: changeRow.modelData.kind === "added" ? Colors.green
                                       : changeRow.modelData.kind === "removed" ? Colors.red : Colors.orange
                                SymbolImage {
                                    anchors.centerIn: parent
                                    width: 12
                                    height: 12
                                    name: changeRow.modelData.kind === "added" ? "plus"
                                          : changeRow.modelData.kind === "removed" ? "minus" : "pencil"
                                    color: "white"
                                }
                            }
                            Column {
                                id: texts
                                anchors.left: badge.right
                                anchors.leftMargin: 12
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                Text {
                                    width: parent.width
                                    text: changeRow.modelData.title
                                    font: Fonts.body
                                    color: Colors.label
                                    elide: Text.ElideMiddle
                                }
                                Text {
                                    width: parent.width
                                    text: changeRow.modelData.detail
                                    font: Fonts.footnote
                                    color: Colors.secondaryLabel
                                    elide: Text.ElideRight
                                    maximumLineCount: 2
                                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
