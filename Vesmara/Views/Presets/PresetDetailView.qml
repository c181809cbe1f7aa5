import QtQuick
import Brevant
import Vesmara.Platform
import Vesmara.Views

// One preset, read-only: its name and viewport, its user agent as the
// browser receives it (selectable, so it can be copied; one click shows it
// as written, placeholders and all) and its references, which open in the
// in-app browser (or, where that cannot run, in the web browser). "Shared.Edit" opens the editor; when the editor closes the screen
// shows the preset as the library now holds it.
NavigationScreen {
    id: screen

    // The preset to show (PresetsModel.presetWithId), copied when set.
    property alias presetValue: detail.preset
    readonly property PresetDetailModel model: detail
    readonly property alias editorSheet: editorSheet
    readonly property alias browserSheet: browserSheet
    readonly property alias userAgentText: userAgentText
    readonly property alias referenceRows: referenceRows

    title: detail.displayName
    largeTitle: false
    trailingBarItem: Component {
        Text {
            id: editButton
            objectName: "editButton"
            text: Strings.text("Shared.Edit")
            font: Fonts.body
            color: Colors.accent
            opacity: editArea.pressed ? 0.5 : 1
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.ignored: !visible
            Keys.onReturnPressed: detail.isShowingEditor = true
            Keys.onEnterPressed: detail.isShowingEditor = true
            Keys.onSpacePressed: detail.isShowingEditor = true
            FocusRing { target: editButton; inset: -4; radius: 6 }
            MouseArea { id: editArea; anchors.fill: parent; anchors.margins: -8; onClicked: detail.isShowingEditor = true }
        }
    }

    PresetDetailModel {
        id: detail
        services: appServices
    }

    // Shown, it takes the keyboard focus (Tab then reaches its parts);
    // Escape goes back.
    Component.onCompleted: forceActiveFocus()
    Keys.onEscapePressed: if (screen.navigationStack) screen.navigationStack.pop()

    GroupedList {
        id: list
        objectName: "detailList"
        anchors.fill: parent
        scrollContentBackgroundHidden: true
        bottomPadding: 32 + screen.bottomInset

        ListSection {
            objectName: "valuesSection"
            ListCell {
                objectName: "nameRow"
                Item {
                    implicitHeight: nameValue.implicitHeight
                    Text {
                        id: nameLabel
                        anchors.verticalCenter: parent.verticalCenter
                        text: Strings.text("Presets.Detail.Name")
                        font: Fonts.body
                        color: Colors.secondaryLabel
                    }
                    Text {
                        id: nameValue
                        objectName: "nameValue"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, parent.width - nameLabel.implicitWidth - 16)
                        horizontalAlignment: Text.AlignRight
                        text: detail.displayName
                        Accessible.role: Accessible.StaticText
                        Accessible.name: Strings.text("Presets.Detail.Name") + ": " + text
                        Accessible.ignored: !visible
                        font: Fonts.body
                        color: Colors.label
                        wrapMode: Text.Wrap
                    }
                }
            }
            ListCell {
                objectName: "viewportRow"
                visible: detail.viewportCaption.length > 0
                Item {
                    implicitHeight: viewportValue.implicitHeight
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Strings.text("Viewport")
                        font: Fonts.body
                        color: Colors.secondaryLabel
                    }
                    Text {
                        id: viewportValue
                        objectName: "viewportValue"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: detail.viewportCaption
                        Accessible.role: Accessible.StaticText
                        Accessible.name: Strings.text("Viewport") + ": " + text
                        Accessible.ignored: !visible
                        font: Fonts.body
                        color: Colors.label
                    }
                }
            }
        }

        // The user agent as sent, with its placeholders filled in; where it
        // has placeholders, the header's button shows it as written.
        ListSection {
            objectName: "userAgentSection"
            footerText: detail.hasPlaceholders
                        ? Strings.text(detail.showsUserAgentAsWritten ? "Presets.Detail.AsWritten"
                                                                      : "Presets.Detail.AsSent")
                        : ""
            header: Item {
                implicitHeight: Math.max(userAgentHeader.implicitHeight, asWrittenButton.implicitHeight)
                Text {
                    id: userAgentHeader
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - (asWrittenButton.visible ? asWrittenButton.width + 12 : 0)
                    text: Strings.text("UserAgent").toUpperCase()
                    font: Fonts.footnote
                    color: Colors.secondaryLabel
                    elide: Text.ElideRight
                }
                Text {
                    id: asWrittenButton
                    objectName: "asWrittenButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: detail.hasPlaceholders
                    text: Strings.text(detail.showsUserAgentAsWritten ? "Presets.Detail.ShowAsSent"
                                                                      : "Presets.Detail.ShowAsWritten")
                    font: Fonts.make(Fonts.footnoteSize, Font.DemiBold)
                    color: Colors.accent
                    opacity: asWrittenArea.pressed ? 0.5 : 1
                    activeFocusOnTab: visible
                    Accessible.role: Accessible.Button
                    Accessible.ignored: !visible
                    Accessible.name: text
                    Accessible.onPressAction: toggle()
                    function toggle() { detail.showsUserAgentAsWritten = !detail.showsUserAgentAsWritten }
                    Keys.onReturnPressed: toggle()
                    Keys.onEnterPressed: toggle()
                    Keys.onSpacePressed: toggle()
                    FocusRing { target: asWrittenButton; inset: -4; radius: 6 }
                    MouseArea { id: asWrittenArea; anchors.fill: parent; anchors.margins: -8; onClicked: asWrittenButton.toggle() }
                }
            }
            ListCell {
                Item {
                    implicitHeight: userAgentText.implicitHeight
                    TextEdit {
                        id: userAgentText
                        objectName: "userAgentText"
                        Accessible.role: Accessible.EditableText
                        Accessible.name: Strings.text("UserAgent")
                        Accessible.readOnly: true
                        Accessible.ignored: !visible
                        width: parent.width
                        text: detail.userAgentText
                        readOnly: true
                        selectByMouse: true
                        persistentSelection: true
                        activeFocusOnTab: true
                        wrapMode: TextEdit.Wrap
                        font: Fonts.monospaced(14)
                        color: Colors.label
                        selectionColor: Colors.withOpacity(Colors.accent, 0.35)
                        selectedTextColor: Colors.label
                        Keys.onPressed: event => {
                            if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                                copyMenu.popup(userAgentText, 0, userAgentText.height)
                                event.accepted = true
                            }
                        }
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: eventPoint => copyMenu.popup(userAgentText, eventPoint.position.x, eventPoint.position.y)
                        }
                    }
                }
            }
        }

        ListSection {
            objectName: "referencesSection"
            visible: detail.references.length > 0
            headerText: Strings.text("Presets.Detail.References")
            Repeater {
                id: referenceRows
                model: detail.references
                delegate: ReferenceRowView {
                    required property var modelData
                    required property int index
                    objectName: "reference." + index
                    reference: modelData
                    onOpenRequested: detail.openReference(index)
                }
            }
        }
    }

    // Copies the selection, or the whole text when nothing is selected.
    KitMenu {
        id: copyMenu
        objectName: "copyMenu"
        implicitWidth: 200
        KitMenuItem {
            objectName: "copyItem"
            text: Strings.text("Shared.Copy")
            symbol: "doc.on.doc"
            onTriggered: {
                if (userAgentText.selectedText.length > 0)
                    userAgentText.copy()
                else
                    Pasteboard.setText(userAgentText.text)
            }
        }
        KitMenuItem {
            objectName: "selectAllItem"
            text: Strings.text("Shared.SelectAll")
            onTriggered: userAgentText.selectAll()
        }
    }

    Sheet {
        id: editorSheet
        hasUnsavedEdits: contentItem !== null && contentItem.model.isEdited
        objectName: "presetEditorSheet"
        parent: screen.Window.window ? screen.Window.window.contentItem : screen
        onShowingChanged: detail.isShowingEditor = showing
        content: Component {
            PresetEditorView {
                mode: "edit"
                editingPreset: detail.preset
                onDismissRequested: editorSheet.dismiss()
            }
        }
    }
    SafariView {
        id: browserSheet
        objectName: "browserSheet"
        parent: screen.Window.window ? screen.Window.window.contentItem : screen
        url: detail.safariURL
        onClosed: detail.safariURL = ""
    }
    Connections {
        target: detail
        function onIsShowingEditorChanged() { editorSheet.showing = detail.isShowingEditor }
    }
}
