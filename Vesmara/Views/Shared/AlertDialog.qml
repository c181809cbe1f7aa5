import QtQuick
import Vesmara.Platform
import Vesmara.Views

// An alert: a title, a message and one button (or a cancel button beside
// it), centred over a dimmed screen. `showing` turns false when a button is
// pressed; `accepted` or `cancelled` says which.
//
// While it shows it is a modal focus scope: it takes the keyboard focus
// (on the default button: the cancel button when there is one), keeps
// every key and shortcut from what lies behind it, and gives the focus
// back when it closes. Return or Space presses the focused button, Escape
// the cancel button (the only button when there is one), Tab and the arrow
// keys move between the buttons. When it closes, the focus goes back to
// the item that had it (or, when that is gone, to `opener` or the view under
// the alert); the closed alert keeps none.
//
// For assistive technology it is an alert (title as its name, message as
// its description) that enters the tree as it shows, so a screen reader
// says it at once; a closed alert is not in the tree.
FocusScope {
    id: alert

    property bool showing: false
    property string title: ""
    property string message: ""
    property string buttonText: Strings.text("Shared.OK")
    // When not empty, a second button before the main one that cancels.
    property string cancelButtonText: ""
    // The main button does something that cannot be taken back (red).
    property bool destructive: false
    readonly property bool hasCancelButton: cancelButtonText.length > 0

    signal accepted()
    signal cancelled()

    function accept() {
        showing = false
        accepted()
    }
    function cancel() {
        showing = false
        if (hasCancelButton) cancelled()
        else accepted()
    }

    // Where the focus goes when the item focused before the alert is gone.
    property Item opener: null

    anchors.fill: parent
    visible: false
    z: 200

    Accessible.role: Accessible.AlertMessage
    Accessible.name: title
    Accessible.description: message
    Accessible.ignored: true

    property Item focusBeforeShowing: null
    onShowingChanged: {
        if (showing) {
            const current = Window.activeFocusItem
            focusBeforeShowing = current && !isInside(current) ? current : null
            body.active = true
            // Into the tree first, then shown: the alert's appearance is
            // what a screen reader announces.
            alert.Accessible.ignored = false
            alert.visible = true
            const defaultButton = hasCancelButton ? body.item.cancelButtonItem : body.item.mainButtonItem
            defaultButton.forceActiveFocus(Qt.PopupFocusReason)
            return
        }
        const focusWasHere = alert.activeFocus
        alert.visible = false
        alert.Accessible.ignored = true
        const previous = focusBeforeShowing
        focusBeforeShowing = null
        if (!focusWasHere)
            return
        const window = alert.Window.window
        for (const item of [previous, opener]) {
            if (item && item.visible && item.enabled && !isInside(item) && (!window || item !== window.contentItem)) {
                item.forceActiveFocus(Qt.PopupFocusReason)
                break
            }
        }
        if (alert.activeFocus)
            alert.focus = false
    }
    function isInside(item) {
        for (let p = item; p; p = p.parent)
            if (p === alert) return true
        return false
    }

    // Keys stop here: nothing behind the alert sees them, and no shortcut
    // of the window fires while it shows (quitting excepted).
    Keys.enabled: showing
    Keys.onShortcutOverride: event => event.accepted = !(event.key === Qt.Key_Q && (event.modifiers & Qt.ControlModifier))
    Keys.onPressed: event => {
        event.accepted = true
        if (event.key === Qt.Key_Escape) {
            alert.cancel()
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            // Nothing focused inside (it was taken away): the default button.
            if (alert.hasCancelButton) alert.cancel()
            else alert.accept()
        } else if (alert.hasCancelButton && (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab
                                             || event.key === Qt.Key_Left || event.key === Qt.Key_Right)) {
            const other = body.item.mainButtonItem.activeFocus ? body.item.cancelButtonItem : body.item.mainButtonItem
            other.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    // What the alert shows is built the first time it shows (most alerts
    // never do), and kept from then on.
    Loader {
        id: body
        anchors.fill: parent
        active: false
        sourceComponent: Item {
            readonly property Item cancelButtonItem: cancelButton
            readonly property Item mainButtonItem: mainButton

            Rectangle { anchors.fill: parent; color: "black"; opacity: 0.3 }
            // Every press on the alert stops here; nothing under it reacts.
            MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

            Rectangle {
                objectName: "alertPanel"
                width: 270
                height: column.implicitHeight
                anchors.centerIn: parent
                radius: 14
                color: Colors.secondarySystemBackground

                Column {
                    id: column
                    width: parent.width
                    Item { width: 1; height: 19 }
                    Text {
                        objectName: "alertTitle"
                        x: 16; width: parent.width - 32
                        text: alert.title
                        font: Fonts.headline
                        color: Colors.label
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                    }
                    Item { width: 1; height: 4; visible: alert.message.length > 0 }
                    Text {
                        objectName: "alertMessage"
                        visible: alert.message.length > 0
                        x: 16; width: parent.width - 32
                        text: alert.message
                        font: Fonts.footnote
                        color: Colors.label
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                    }
                    Item { width: 1; height: 19 }
                    Hairline { width: parent.width }
                    // Placed by hand rather than by a Row, whose layout would wait
                    // for the next frame after the alert shows.
                    Item {
                        width: parent.width
                        height: 44
                        AlertButton {
                            id: cancelButton
                            objectName: "alertCancelButton"
                            visible: alert.hasCancelButton
                            width: alert.hasCancelButton ? (parent.width - 1) / 2 : 0
                            text: alert.cancelButtonText
                            bold: true
                            onClicked: alert.cancel()
                        }
                        Hairline {
                            visible: alert.hasCancelButton
                            vertical: true
                            x: cancelButton.width
                            height: parent.height
                        }
                        AlertButton {
                            id: mainButton
                            objectName: "alertButton"
                            x: alert.hasCancelButton ? cancelButton.width + 1 : 0
                            width: parent.width - x
                            text: alert.buttonText
                            bold: !alert.hasCancelButton
                            textColor: alert.destructive ? Colors.red : Colors.accent
                            onClicked: alert.accept()
                        }
                    }
                }
            }
        }
    }

    component AlertButton: Item {
        id: button
        property string text: ""
        property bool bold: false
        property color textColor: Colors.accent
        signal clicked()

        height: 44
        // Tab is the alert's own (it keeps the focus on its buttons).
        activeFocusOnTab: false
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.ignored: !visible
        Accessible.onPressAction: button.clicked()
        Keys.onReturnPressed: button.clicked()
        Keys.onEnterPressed: button.clicked()
        Keys.onSpacePressed: button.clicked()

        Rectangle {
            anchors.fill: parent
            color: Colors.fill
            opacity: area.pressed ? 1 : 0
        }
        Text {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 12)
            text: button.text
            font: button.bold ? Fonts.headline : Fonts.body
            color: button.textColor
            elide: Text.ElideRight
        }
        FocusRing { target: button; inset: 3; radius: 8 }
        MouseArea { id: area; anchors.fill: parent; onClicked: button.clicked() }
    }
}
