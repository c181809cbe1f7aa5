import QtQuick
import Brevant
import Vesmara.Platform
import Vesmara.Views

// The Settings tab's section of Firefox's containers, each with a setting
// of its own (set in Firefox from Vesmara's menu, "This container"): a row
// per container with its colour, name and setting; Return, Space or a click
// opens its sheet, Delete removes it (undone from the offer, or Ctrl+Z, for
// a few seconds). Without entries it says that containers are a Firefox
// feature, and nothing else (Chromium has none).
ListSection {
    id: section

    // Whether the Settings tab is shown: the list is read again while it is.
    property bool active: false
    property string horizontalSizeClass: ""
    // Another undo offer of the screen is pending: Ctrl+Z is its.
    property bool otherUndoPending: false
    readonly property ContainerSettingsModel model: containers
    readonly property alias containerRows: rows
    readonly property alias editSheet: editSheet
    readonly property alias undoBar: undoBar
    property int rowIndexBeforeDelete: 0

    objectName: "containersSection"
    headerText: Strings.text("Containers.Title")
    accessibleListName: Strings.text("Containers.Title")

    ContainerSettingsModel {
        id: containers
        services: appServices
        active: section.active
    }

    // Firefox's own colours for its containers.
    readonly property var colors: ({
        blue: "#37adff", turquoise: "#00c79a", green: "#51cd00", yellow: "#ffcb00", orange: "#ff9f00",
        red: "#ff613d", pink: "#ff4bda", purple: "#af51f5", toolbar: "#7c7c7d"
    })

    function summaryOf(row) {
        if (row.own)
            return Strings.text("SiteSettings.BrowsersOwn")
        const agent = row.userAgent.length > 0 ? row.userAgent : Strings.text("UserAgent.BrowserOwn")
        return row.viewportNameKey.length > 0 ? agent + "  ·  " + Strings.text(row.viewportNameKey) : agent
    }
    function focusRowAt(index) {
        if (rows.count > 0)
            rows.itemAt(Math.max(0, Math.min(index, rows.count - 1))).forceActiveFocus(Qt.TabFocusReason)
    }
    function focusRow(name) {
        for (let i = 0; i < rows.count; ++i)
            if (rows.itemAt(i) && rows.itemAt(i).name === name)
                rows.itemAt(i).forceActiveFocus(Qt.TabFocusReason)
    }
    function removeRow(index, byKeyboard) {
        section.rowIndexBeforeDelete = index
        if (byKeyboard)
            Qt.callLater(undoBar.focusButton)
        containers.remove(index)
    }

    Repeater {
        id: rows
        model: containers.rows
        delegate: ListCell {
            id: row
            required property var modelData
            required property int index
            readonly property string name: modelData.name
            objectName: "container." + modelData.name
            accessory: ListCell.Disclosure
            accessibleName: modelData.name
            Accessible.description: section.summaryOf(modelData)
            onClicked: {
                editSheet.opener = row
                containers.edit(index)
            }
            Keys.onDeletePressed: section.removeRow(index, true)

            Item {
                implicitHeight: Math.max(dot.height, texts.implicitHeight)
                Rectangle {
                    id: dot
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12; height: 12; radius: 6
                    color: section.colors[row.modelData.color] || Colors.tertiaryLabel
                }
                Column {
                    id: texts
                    x: 24
                    width: parent.width - x - deleteButton.width - 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        width: parent.width
                        text: row.modelData.name
                        font: Fonts.body
                        color: Colors.label
                        elide: Text.ElideRight
                    }
                    Text {
                        width: parent.width
                        text: section.summaryOf(row.modelData)
                        font: Fonts.footnote
                        color: Colors.secondaryLabel
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                    }
                }
                Text {
                    id: deleteButton
                    objectName: "deleteContainer"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: Strings.text("Shared.Delete")
                    font: Fonts.footnote
                    color: Colors.red
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.ignored: !visible
                    Accessible.name: Strings.text("Shared.Delete") + " " + row.modelData.name
                    Accessible.onPressAction: section.removeRow(row.index, true)
                    Keys.onReturnPressed: section.removeRow(row.index, true)
                    Keys.onEnterPressed: section.removeRow(row.index, true)
                    Keys.onSpacePressed: section.removeRow(row.index, true)
                    FocusRing { inset: -4; radius: 6 }
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -8
                        onClicked: section.removeRow(row.index, false)
                    }
                }
            }
        }
    }

    ListCell {
        objectName: "containersFirefoxOnly"
        visible: containers.count === 0
        Text {
            text: Strings.text("Containers.FirefoxOnly")
            Accessible.role: Accessible.StaticText
            Accessible.ignored: !visible
            Accessible.name: text
            font: Fonts.subheadline
            color: Colors.secondaryLabel
            wrapMode: Text.Wrap
        }
    }

    UndoBar {
        id: undoBar
        objectName: "containersUndoBar"
        parent: section.Window.window ? section.Window.window.contentItem : section
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        anchors.bottom: parent ? parent.bottom : undefined
        anchors.bottomMargin: 72
        z: 10
        text: containers.canUndo ? Strings.text("SiteSettings.Deleted").arg(containers.deletedName) : ""
        onFocusLeaving: section.focusRowAt(section.rowIndexBeforeDelete)
        onUndoRequested: {
            const name = containers.deletedName
            let fromKeyboard = false
            for (let item = Window.activeFocusItem; item; item = item.parent)
                fromKeyboard = fromKeyboard || item === undoBar
            containers.undoRemove()
            if (fromKeyboard)
                Qt.callLater(section.focusRow, name)
        }
    }
    Shortcut {
        sequences: KeyboardShortcuts.sequences("undo")
        enabled: containers.canUndo && !section.otherUndoPending && section.visible && !editSheet.showing
        onActivated: containers.undoRemove()
    }

    Sheet {
        id: editSheet
        objectName: "containerSheet"
        parent: section.Window.window ? section.Window.window.contentItem : section
        detents: [Sheet.Detent.Large]
        hasUnsavedEdits: containers.editing.isEdited
        presentsAsDialog: section.horizontalSizeClass === "regular"
        title: Strings.text("Containers.Edit")
        // The rows are made again when the list changes: the focus goes
        // back to the row of the container edited, else the first.
        focusFallback: () => {
            for (let i = 0; i < rows.count; ++i)
                if (rows.itemAt(i) && rows.itemAt(i).name === containers.editing.name)
                    return rows.itemAt(i)
            return rows.count > 0 ? rows.itemAt(0) : null
        }
        onShowingChanged: containers.isShowingEditor = showing
        content: Component {
            Item {
                id: editor
                readonly property Item initialFocusItem: containers.editing.own ? ownSwitch : userAgentSection.textEditor
                readonly property string sheetTitle: Strings.text("Containers.Edit")
                function confirm() { containers.saveEdit() }
                Keys.onReturnPressed: confirm()
                Keys.onEnterPressed: confirm()
                MouseArea { anchors.fill: parent; z: -1; acceptedButtons: Qt.AllButtons }

                Item {
                    id: bar
                    width: parent.width
                    height: 52
                    Text {
                        objectName: "cancelText"
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: Strings.text("Shared.Cancel")
                        font: Fonts.body
                        color: Colors.accent
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.ignored: !visible
                        Accessible.name: text
                        Accessible.onPressAction: editSheet.dismiss()
                        Keys.onReturnPressed: editSheet.dismiss()
                        Keys.onEnterPressed: editSheet.dismiss()
                        Keys.onSpacePressed: editSheet.dismiss()
                        FocusRing { inset: -5; radius: 8 }
                        MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: editSheet.dismiss() }
                    }
                    Text {
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, parent.width - 2 * 110)
                        text: containers.editing.name
                        Accessible.role: Accessible.Heading
                        Accessible.ignored: !visible
                        Accessible.name: text
                        font: Fonts.headline
                        color: Colors.label
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "confirmText"
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: Strings.text("Shared.Save")
                        font: Fonts.headline
                        color: Colors.accent
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.ignored: !visible
                        Accessible.name: text
                        Accessible.onPressAction: editor.confirm()
                        Keys.onReturnPressed: editor.confirm()
                        Keys.onEnterPressed: editor.confirm()
                        Keys.onSpacePressed: editor.confirm()
                        FocusRing { inset: -5; radius: 8 }
                        MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: editor.confirm() }
                    }
                }

                GroupedList {
                    anchors.top: bar.bottom
                    anchors.bottom: parent.bottom
                    width: parent.width
                    topPadding: 0

                    UserAgentEditorSection {
                        id: userAgentSection
                        objectName: "userAgentSection"
                        enabled: !ownSwitch.checked
                        opacity: enabled ? 1 : 0.4
                        binding: containers.editing
                        placeholderText: Strings.text("UserAgent.Placeholder")
                        onSubmitted: editor.confirm()
                    }
                    ViewportPickerSection {
                        objectName: "viewportSection"
                        enabled: !ownSwitch.checked
                        opacity: enabled ? 1 : 0.4
                        binding: containers.editing
                        isOptional: true
                    }
                    ListSection {
                        objectName: "ownSection"
                        footerText: Strings.text("Containers.BrowsersOwn.Description")
                        ListCell {
                            Item {
                                implicitHeight: Math.max(ownLabel.implicitHeight, ownSwitch.implicitHeight)
                                Text {
                                    id: ownLabel
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - ownSwitch.width - 12
                                    text: Strings.text("SiteSettings.BrowsersOwn")
                                    font: Fonts.body
                                    color: Colors.label
                                    elide: Text.ElideRight
                                }
                                MoreSwitch {
                                    id: ownSwitch
                                    objectName: "ownSwitch"
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    checked: containers.editing.own
                                    Accessible.name: ownLabel.text
                                    Accessible.description: Strings.text("Containers.BrowsersOwn.Description")
                                    onToggled: on => { containers.editing.own = on }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    AlertDialog {
        id: saveErrorAlert
        objectName: "containerSaveErrorAlert"
        parent: section.Window.window ? section.Window.window.contentItem : section
        title: Strings.text("Error.SaveFailed.Title")
        message: containers.saveError
        onShowingChanged: if (!showing) containers.saveError = ""
    }
    Connections {
        target: containers
        function onSaveErrorChanged() { saveErrorAlert.showing = containers.saveError !== "" }
        function onIsShowingEditorChanged() { editSheet.showing = containers.isShowingEditor }
    }
}
