import QtQuick
import Brevant
import Vesmara.Platform
import Vesmara.Views

// The sheet that creates or changes one per-site setting. It edits the
// sheet's draft (the list's SiteSettingFields); confirming hands the entry
// to the settings service, whose checks decide (see SiteSettingEditorModel),
// and closes only once it is stored; cancelling clears the save flag and
// asks to be dismissed.
//
// From the keyboard: the first field has the focus when the sheet opens,
// Tab goes through the fields and the buttons, and Return confirms (on a
// focused button, it presses that button).
Item {
    id: editor

    // "new" or "edit".
    property alias mode: editorModel.mode
    property alias fields: editorModel.fields
    // The system's own round cancel and confirm buttons (from OS version 26)
    // instead of text buttons.
    property bool standardButtons: Platform.isAtLeast26
    readonly property SiteSettingEditorModel model: editorModel
    readonly property alias duplicateAlert: duplicateAlert
    readonly property alias noSiteAlert: noSiteAlert
    readonly property alias removedAlert: removedAlert
    readonly property alias saveErrorAlert: saveErrorAlert
    readonly property alias domainField: domainField
    readonly property Item userAgentField: userAgentSection.textEditor
    // Where the focus goes when the sheet opens: the domain of a new entry,
    // the user agent of one being edited (the domain, when the entry keeps
    // the browser's own).
    readonly property Item initialFocusItem: editorModel.mode === "edit" && !(editorModel.fields && editorModel.fields.own)
                                             ? userAgentSection.textEditor : domainField
    // The sheet's name for assistive technology.
    readonly property string sheetTitle: Strings.text(editorModel.titleKey)

    // Confirms as the confirm button does, when it can.
    function confirm() {
        if (editorModel.canConfirm)
            editorModel.save()
    }
    Keys.onReturnPressed: confirm()
    Keys.onEnterPressed: confirm()

    signal dismissRequested()

    SiteSettingEditorModel {
        id: editorModel
        onDismissRequested: editor.dismissRequested()
    }

    // Presses on the sheet end here, so they never reach the area around
    // the sheet (a tap there dismisses it).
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

    Component {
        id: textCancel
        Text {
            objectName: "cancelText"
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.ignored: !visible
            Accessible.name: text
            Accessible.onPressAction: editorModel.cancel()
            Keys.onReturnPressed: editorModel.cancel()
            Keys.onEnterPressed: editorModel.cancel()
            Keys.onSpacePressed: editorModel.cancel()
            FocusRing { inset: -5; radius: 8 }
            text: Strings.text("Shared.Cancel")
            font: Fonts.body
            color: Colors.accent
            opacity: cancelArea.pressed ? 0.5 : 1
            MouseArea { id: cancelArea; anchors.fill: parent; anchors.margins: -8; onClicked: editorModel.cancel() }
        }
    }
    Component {
        id: textConfirm
        Text {
            objectName: "confirmText"
            activeFocusOnTab: enabled
            Accessible.role: Accessible.Button
            Accessible.ignored: !visible
            Accessible.name: text
            Accessible.onPressAction: editor.confirm()
            Keys.onReturnPressed: editor.confirm()
            Keys.onEnterPressed: editor.confirm()
            Keys.onSpacePressed: editor.confirm()
            FocusRing { inset: -5; radius: 8 }
            text: Strings.text(editorModel.confirmKey)
            font: Fonts.headline
            color: enabled ? Colors.accent : Colors.tertiaryLabel
            opacity: confirmArea.pressed ? 0.5 : 1
            MouseArea { id: confirmArea; anchors.fill: parent; anchors.margins: -8; onClicked: editorModel.save() }
        }
    }
    Component {
        id: roundCancel
        Rectangle {
            width: 36; height: 36; radius: 18
            color: Colors.fill
            opacity: roundCancelArea.pressed ? 0.6 : 1
            Accessible.role: Accessible.Button
            Accessible.ignored: !visible
            Accessible.name: Strings.text("Shared.Cancel")
            Accessible.onPressAction: editorModel.cancel()
            activeFocusOnTab: true
            Keys.onReturnPressed: editorModel.cancel()
            Keys.onEnterPressed: editorModel.cancel()
            Keys.onSpacePressed: editorModel.cancel()
            FocusRing { inset: -3; radius: 21 }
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
            width: 36; height: 36; radius: 18
            color: enabled ? Colors.accent : Colors.fill
            opacity: roundConfirmArea.pressed ? 0.6 : 1
            Accessible.role: Accessible.Button
            Accessible.ignored: !visible
            Accessible.name: Strings.text(editorModel.confirmKey)
            Accessible.onPressAction: editor.confirm()
            activeFocusOnTab: enabled
            Keys.onReturnPressed: editor.confirm()
            Keys.onEnterPressed: editor.confirm()
            Keys.onSpacePressed: editor.confirm()
            FocusRing { inset: -3; radius: 21 }
            SymbolImage {
                anchors.centerIn: parent
                width: 17; height: 17
                name: "checkmark"
                color: parent.enabled ? "white" : Colors.tertiaryLabel
            }
            MouseArea { id: roundConfirmArea; anchors.fill: parent; onClicked: editorModel.save() }
        }
    }

    GroupedList {
        id: list
        objectName: "editorList"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        topPadding: 0
        onMovementStarted: {
            Qt.inputMethod.hide()
            editor.forceActiveFocus()
        }

        ListSection {
            objectName: "domainSection"
            footerText: Strings.text("SiteSettings.DomainName.Example")

            ListCell {
                Item {
                    implicitHeight: Math.max(domainField.implicitHeight, 22)
                                    + (domainMatch.visible ? domainMatch.implicitHeight + 4 : 0)
                    FocusRing { target: domainField; inset: -8; radius: 8 }

                    TextInput {
                        id: domainField
                        objectName: "domainField"
                        width: parent.width
                        y: domainMatch.visible ? 0 : Math.round((parent.height - height) / 2)
                        text: editorModel.fields ? editorModel.fields.domain : ""
                        onTextChanged: {
                            if (editorModel.fields && text !== editorModel.fields.domain)
                                editorModel.fields.domain = text
                        }
                        Accessible.role: Accessible.EditableText
                        Accessible.ignored: !visible
                        Accessible.name: Strings.text("Shared.DomainName")
                        Accessible.description: domainMatch.text
                        font: Fonts.body
                        color: Colors.label
                        selectionColor: Colors.withOpacity(Colors.accent, 0.35)
                        selectedTextColor: Colors.label
                        selectByMouse: true
                        clip: true
                        activeFocusOnTab: true
                        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                        Keys.onReturnPressed: editor.confirm()
                        Keys.onEnterPressed: editor.confirm()
                        TextEditMenu { target: domainField }

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: domainField.text.length === 0 && !domainField.inputMethodComposing
                            text: Strings.text("Shared.DomainName")
                            font: domainField.font
                            color: Colors.tertiaryLabel
                        }
                    }

                    // What the typed text matches in the browser (the text
                    // itself is stored as typed).
                    Text {
                        id: domainMatch
                        objectName: "domainMatch"
                        visible: editorModel.domainMatchKey !== ""
                        anchors.bottom: parent.bottom
                        width: parent.width
                        text: editorModel.domainMatchKey === "" ? ""
                              : editorModel.domainMatchKey === "SiteSettings.Matches.None"
                                ? Strings.text(editorModel.domainMatchKey)
                                : Strings.text(editorModel.domainMatchKey).arg(editorModel.domainMatchHost)
                        font: Fonts.footnote
                        color: editorModel.domainMatchKey === "SiteSettings.Matches.None" ? Colors.red
                                                                                         : Colors.secondaryLabel
                        wrapMode: Text.Wrap
                    }
                }
            }
        }

        UserAgentEditorSection {
            id: userAgentSection
            objectName: "userAgentSection"
            enabled: !ownSwitch.checked
            opacity: enabled ? 1 : 0.4
            binding: editorModel.fields
            showPasteButton: true
            placeholderText: Strings.text("UserAgent.Placeholder")
            onSubmitted: editor.confirm()
        }

        ViewportPickerSection {
            objectName: "viewportSection"
            enabled: !ownSwitch.checked
            opacity: enabled ? 1 : 0.4
            binding: editorModel.fields
            isOptional: true
        }

        // "The browser's own": the site is left as the browser is, and the
        // user agent and viewport above do not apply (they are kept while
        // the sheet is open, so switching back loses nothing typed).
        ListSection {
            objectName: "ownSection"
            footerText: Strings.text("SiteSettings.BrowsersOwn.Description")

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
                        checked: editorModel.fields ? editorModel.fields.own : false
                        Accessible.name: ownLabel.text
                        Accessible.description: Strings.text("SiteSettings.BrowsersOwn.Description")
                        onToggled: on => { if (editorModel.fields) editorModel.fields.own = on }
                    }
                }
            }
        }
    }

    AlertDialog {
        id: duplicateAlert
        objectName: "duplicateAlert"
        parent: editor.Window.window ? editor.Window.window.contentItem : editor
        title: Strings.text("Error.DuplicateDomain.Title")
        message: Strings.text("Error.DuplicateDomain.Message")
        onShowingChanged: editorModel.showDuplicateError = showing
    }
    // A domain that matches no site: the line under the field, as an alert.
    AlertDialog {
        id: noSiteAlert
        objectName: "noSiteAlert"
        parent: editor.Window.window ? editor.Window.window.contentItem : editor
        title: Strings.text("Error.SaveFailed.Title")
        message: Strings.text("SiteSettings.Matches.None")
        onShowingChanged: editorModel.showNoSiteError = showing
    }
    // The edited entry was removed meanwhile (by another writer): nothing
    // was saved; it can go back in as a new entry with the edit.
    AlertDialog {
        id: removedAlert
        objectName: "removedAlert"
        parent: editor.Window.window ? editor.Window.window.contentItem : editor
        title: Strings.text("Error.SiteRemoved.Title")
        message: Strings.text("Error.SiteRemoved.Message")
        buttonText: Strings.text("Error.SiteRemoved.AddAgain")
        cancelButtonText: Strings.text("Shared.Cancel")
        onShowingChanged: editorModel.showRemovedError = showing
        onAccepted: editorModel.addAgain()
    }
    Connections {
        target: editorModel
        function onShowDuplicateErrorChanged() { duplicateAlert.showing = editorModel.showDuplicateError }
        function onShowNoSiteErrorChanged() { noSiteAlert.showing = editorModel.showNoSiteError }
        function onShowRemovedErrorChanged() { removedAlert.showing = editorModel.showRemovedError }
        function onSaveErrorChanged() { saveErrorAlert.showing = editorModel.saveError !== "" }
    }
    AlertDialog {
        id: saveErrorAlert
        objectName: "saveErrorAlert"
        parent: editor.Window.window ? editor.Window.window.contentItem : editor
        title: Strings.text("Error.SaveFailed.Title")
        message: editorModel.saveError
        onShowingChanged: if (!showing) editorModel.saveError = ""
    }
}
