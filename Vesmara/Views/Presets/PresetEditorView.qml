import QtQuick
import Brevant
import Vesmara.Platform
import Vesmara.Views

// The sheet that creates a custom preset ("new") or changes a preset
// ("edit", built-in ones included): name, icon, user agent, viewport and
// references. Nothing is stored until the confirm button ("Shared.Add" or
// "Shared.Save", enabled once the name has a character); then the preset
// goes to the library and the sheet closes, unless the library refuses it
// (a name another preset has, no user agent: the refusal alert) or the
// store does (the save-error alert), and the sheet stays as typed. Escape
// asks the sheet to close (which asks first when something was changed).
FocusScope {
    id: editor

    property alias mode: editorModel.mode
    // The preset to edit (a preset value); none in "new" mode.
    property alias editingPreset: editorModel.editingPreset
    // The system's own round cancel and confirm buttons (from OS version 26)
    // instead of text buttons.
    property bool standardButtons: Platform.isAtLeast26
    readonly property PresetEditorModel model: editorModel
    readonly property alias iconPickerSheet: iconPickerSheet
    readonly property alias browserSheet: browserSheet
    readonly property alias saveErrorAlert: saveErrorAlert
    readonly property alias refusalAlert: refusalAlert
    // The sheet's name for assistive technology.
    readonly property string sheetTitle: Strings.text(editorModel.titleKey)

    signal dismissRequested()

    PresetEditorModel {
        id: editorModel
        services: appServices
        onDismissRequested: editor.dismissRequested()
    }

    // Filled from the edited preset each time the sheet is shown.
    Component.onCompleted: {
        editorModel.load()
        nameField.forceActiveFocus()
    }

    MouseArea {
        anchors.fill: parent
        z: -1
        acceptedButtons: Qt.AllButtons
    }

    // The sheet's own bar.
    Item {
        id: bar
        width: parent.width
        height: 52

        Loader {
            id: cancelButton
            objectName: "cancelButton"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: editor.standardButtons ? roundCancel : textCancel
        }
        Text {
            objectName: "editorTitle"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 2 * 110)
            text: Strings.text(editorModel.titleKey)
            Accessible.role: Accessible.Heading
            Accessible.ignored: !visible
            Accessible.name: text
            font: Fonts.headline
            color: Colors.label
            elide: Text.ElideRight
        }
        Loader {
            id: confirmButton
            objectName: "confirmButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            enabled: editorModel.canConfirm
            sourceComponent: editor.standardButtons ? roundConfirm : textConfirm
        }
    }

    // The icon picker gives the focus back to the icon row when it closes.
    function showIconPicker() {
        iconPickerSheet.opener = iconRow
        editorModel.isShowingIconPicker = true
    }

    // Return in a one-line field confirms, as the button does.
    function confirm() {
        if (editorModel.canConfirm)
            editorModel.save()
    }

    Component {
        id: textCancel
        Text {
            id: button
            text: Strings.text("Shared.Cancel")
            font: Fonts.body
            color: Colors.accent
            opacity: cancelArea.pressed ? 0.5 : 1
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.ignored: !visible
            Accessible.name: text
            Accessible.onPressAction: editorModel.cancel()
            Keys.onReturnPressed: editorModel.cancel()
            Keys.onSpacePressed: editorModel.cancel()
            FocusRing { target: button; inset: -4; radius: 6 }
            MouseArea { id: cancelArea; anchors.fill: parent; anchors.margins: -8; onClicked: editorModel.cancel() }
        }
    }
    Component {
        id: textConfirm
        Text {
            id: button
            text: Strings.text(editorModel.confirmKey)
            font: Fonts.headline
            color: enabled ? Colors.accent : Colors.tertiaryLabel
            opacity: confirmArea.pressed ? 0.5 : 1
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.ignored: !visible
            Accessible.name: text
            Accessible.onPressAction: editor.confirm()
            Keys.onReturnPressed: editor.confirm()
            Keys.onSpacePressed: editor.confirm()
            FocusRing { target: button; inset: -4; radius: 6 }
            MouseArea { id: confirmArea; anchors.fill: parent; anchors.margins: -8; onClicked: editor.confirm() }
        }
    }
    Component {
        id: roundCancel
        Rectangle {
            id: button
            width: 36; height: 36; radius: 18
            color: Colors.fill
            opacity: roundCancelArea.pressed ? 0.6 : 1
            activeFocusOnTab: true
            border.width: activeFocus ? 2 : 0
            border.color: Colors.accent
            Accessible.role: Accessible.Button
            Accessible.ignored: !visible
            Accessible.name: Strings.text("Shared.Cancel")
            Accessible.onPressAction: editorModel.cancel()
            Keys.onReturnPressed: editorModel.cancel()
            Keys.onSpacePressed: editorModel.cancel()
            SymbolImage {
                anchors.centerIn: parent
                width: 15; height: 15
                name: "xmark"
                color: Colors.label
            }
            MouseArea { id: roundCancelArea; anchors.fill: parent; onClicked: editorModel.cancel() }
        }
    }
    Component {
        id: roundConfirm
        Rectangle {
            id: button
            width: 36; height: 36; radius: 18
            color: enabled ? Colors.accent : Colors.fill
            opacity: roundConfirmArea.pressed ? 0.6 : 1
            activeFocusOnTab: true
            border.width: activeFocus ? 2 : 0
            border.color: Colors.label
            Accessible.role: Accessible.Button
            Accessible.ignored: !visible
            Accessible.name: Strings.text(editorModel.confirmKey)
            Accessible.onPressAction: editor.confirm()
            Keys.onReturnPressed: editor.confirm()
            Keys.onSpacePressed: editor.confirm()
            SymbolImage {
                anchors.centerIn: parent
                width: 17; height: 17
                name: "checkmark"
                color: parent.enabled ? "white" : Colors.tertiaryLabel
            }
            MouseArea { id: roundConfirmArea; anchors.fill: parent; onClicked: editor.confirm() }
        }
    }

    GroupedList {
        id: list
        objectName: "editorList"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        topPadding: 0
        onMovementStarted: Qt.inputMethod.hide()

        ListSection {
            objectName: "nameSection"
            headerText: Strings.text("Presets.Detail.Name")
            ListCell {
                Item {
                    implicitHeight: Math.max(nameField.implicitHeight, 22)
                    TextInput {
                        id: nameField
                        objectName: "nameField"
                        width: parent.width
                        anchors.verticalCenter: parent.verticalCenter
                        text: editorModel.name
                        onTextChanged: if (text !== editorModel.name) editorModel.name = text
                        Accessible.role: Accessible.EditableText
                        Accessible.ignored: !visible
                        Accessible.name: Strings.text("Presets.Editor.Name")
                        font: Fonts.body
                        color: Colors.label
                        selectionColor: Colors.withOpacity(Colors.accent, 0.35)
                        selectedTextColor: Colors.label
                        selectByMouse: true
                        clip: true
                        activeFocusOnTab: true
                        inputMethodHints: Qt.ImhNoPredictiveText
                        onAccepted: editor.confirm()
                        TextEditMenu { target: nameField }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: nameField.text.length === 0 && !nameField.inputMethodComposing
                            text: Strings.text("Presets.Editor.Name")
                            font: nameField.font
                            color: Colors.tertiaryLabel
                        }
                    }
                }
            }
        }

        ListSection {
            objectName: "appearanceSection"
            headerText: Strings.text("Presets.Editor.Appearance")
            ListCell {
                id: iconRow
                drawsFocusRing: false
                objectName: "iconRow"
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.ignored: !visible
                Accessible.name: Strings.text("Presets.Editor.Icon")
                Accessible.description: editorModel.imageName
                Accessible.onPressAction: editor.showIconPicker()
                Keys.onReturnPressed: editor.showIconPicker()
                Keys.onEnterPressed: editor.showIconPicker()
                Keys.onSpacePressed: editor.showIconPicker()

                Item {
                    implicitHeight: 24
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Strings.text("Presets.Editor.Icon")
                        font: Fonts.body
                        color: Colors.label
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        // The image asset, or the symbol of that name (the globe).
                        Image {
                            objectName: "iconImage"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24; height: 24
                            visible: editorModel.imageUrl.toString().length > 0
                            source: editorModel.imageUrl
                            sourceSize: Qt.size(48, 48)
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                        }
                        SymbolImage {
                            objectName: "iconSymbol"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 22; height: 22
                            visible: editorModel.imageUrl.toString().length === 0
                            name: visible ? editorModel.imageName : ""
                            color: Colors.secondaryLabel
                        }
                        SymbolImage {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 7; height: 12
                            name: "chevron.right"
                            color: Colors.tertiaryLabel
                        }
                    }
                    FocusRing { target: iconRow; inset: -6 }
                    // A mouse area over the whole cell: it takes the press
                    // for itself, so nothing under the sheet sees it.
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -11
                        anchors.leftMargin: -iconRow.leftPadding
                        anchors.rightMargin: -iconRow.rightPadding
                        onClicked: editor.showIconPicker()
                    }
                }
            }
        }

        UserAgentEditorSection {
            objectName: "userAgentSection"
            binding: editorModel
            showsPresetMenu: false
            footerText: Strings.text("About.UserAgent.Tokens")
        }

        // A custom preset's changed user agent: the settings that use the
        // one stored follow it only when the user says so.
        ListSection {
            objectName: "settingsFollowSection"
            visible: editorModel.settingsThatWouldFollow.length > 0
            footerText: Strings.text("Presets.Editor.SettingsFollow.Description").arg(
                editorModel.settingsThatWouldFollow.map(
                    name => name === "" ? Strings.text("More.PresetUpdates.AllSites") : name).join(", "))
            ListCell {
                Item {
                    implicitHeight: Math.max(settingsFollowLabel.implicitHeight, settingsFollowSwitch.implicitHeight)
                    Text {
                        id: settingsFollowLabel
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - settingsFollowSwitch.width - 12
                        text: Strings.text("Presets.Editor.SettingsFollow")
                        font: Fonts.body
                        color: Colors.label
                        wrapMode: Text.Wrap
                    }
                    MoreSwitch {
                        id: settingsFollowSwitch
                        objectName: "settingsFollowSwitch"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        checked: editorModel.settingsFollow
                        Accessible.name: settingsFollowLabel.text
                        onToggled: on => editorModel.settingsFollow = on
                    }
                }
            }
        }

        ViewportPickerSection {
            objectName: "viewportSection"
            binding: editorModel
            isOptional: false
        }

        ListSection {
            objectName: "referencesSection"
            headerText: Strings.text("Presets.Detail.References")

            ListCell {
                objectName: "sourceRow"
                visible: editorModel.showsSourceField
                Item {
                    implicitHeight: Math.max(sourceField.implicitHeight, 22)
                    TextInput {
                        id: sourceField
                        objectName: "sourceField"
                        width: parent.width
                        anchors.verticalCenter: parent.verticalCenter
                        text: editorModel.source
                        onTextChanged: if (text !== editorModel.source) editorModel.source = text
                        Accessible.role: Accessible.EditableText
                        Accessible.name: Strings.text("Presets.Editor.SourceURL")
                        Accessible.ignored: !visible
                        font: Fonts.body
                        color: Colors.label
                        selectionColor: Colors.withOpacity(Colors.accent, 0.35)
                        selectedTextColor: Colors.label
                        selectByMouse: true
                        clip: true
                        activeFocusOnTab: editorModel.showsSourceField
                        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                        onAccepted: editor.confirm()
                        TextEditMenu { target: sourceField }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: sourceField.text.length === 0 && !sourceField.inputMethodComposing
                            text: Strings.text("Presets.Editor.SourceURL")
                            font: sourceField.font
                            color: Colors.tertiaryLabel
                        }
                    }
                }
            }
            Repeater {
                model: editorModel.showsSourceField ? [] : editorModel.references
                delegate: ReferenceRowView {
                    required property var modelData
                    required property int index
                    objectName: "reference." + index
                    reference: modelData
                    onOpenRequested: editorModel.openReference(index)
                }
            }
        }
    }

    Sheet {
        id: iconPickerSheet
        objectName: "iconPickerSheet"
        title: Strings.text("Presets.IconPicker.Title")
        parent: editor.Window.window ? editor.Window.window.contentItem : editor
        onShowingChanged: editorModel.isShowingIconPicker = showing
        content: Component {
            IconPickerView {
                selectedIcon: editorModel.imageName
                choices: editorModel.iconChoices
                onPicked: name => editorModel.chooseIcon(name)
                onDismissRequested: iconPickerSheet.dismiss()
            }
        }
    }
    SafariView {
        id: browserSheet
        objectName: "browserSheet"
        parent: editor.Window.window ? editor.Window.window.contentItem : editor
        url: editorModel.safariURL
        onClosed: editorModel.safariURL = ""
    }
    AlertDialog {
        id: saveErrorAlert
        objectName: "saveErrorAlert"
        parent: editor.Window.window ? editor.Window.window.contentItem : editor
        title: Strings.text("Error.SaveFailed.Title")
        message: editorModel.saveError
        onShowingChanged: if (!showing) editorModel.saveError = ""
    }
    AlertDialog {
        id: refusalAlert
        objectName: "refusalAlert"
        parent: editor.Window.window ? editor.Window.window.contentItem : editor
        title: editorModel.refusalTitle
        message: editorModel.refusal
        onShowingChanged: if (!showing) editorModel.refusal = ""
    }
    Connections {
        target: editorModel
        function onIsShowingIconPickerChanged() { iconPickerSheet.showing = editorModel.isShowingIconPicker }
        function onSaveErrorChanged() { saveErrorAlert.showing = editorModel.saveError !== "" }
        function onRefusalChanged() { refusalAlert.showing = editorModel.refusal !== "" }
    }
}
