import QtQuick
import Vesmara.Platform
import Vesmara.Views

// The shortcuts window's content: every keyboard shortcut of the app, by
// section, each with what it does and its keys (KeyboardShortcuts, the
// table the window's Shortcut items bind). "Shared.Done", Return on it,
// or Escape closes it; Up, Down, Page Up, Page Down, Home and End scroll.
FocusScope {
    id: view

    readonly property string sheetTitle: Strings.text("Shortcuts.Title")
    readonly property Item initialFocusItem: doneButton
    readonly property alias list: list

    signal dismissRequested()

    // Up to the panel's top edge (the sheet places its content a little
    // below it).
    GradientBackground {
        anchors.fill: parent
        anchors.topMargin: view.parent ? -view.parent.y : -12
        radius: 12
    }
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

    function scrollBy(delta) {
        const maxY = Math.max(0, list.contentHeight - list.height)
        list.contentY = Math.max(0, Math.min(maxY, list.contentY + delta))
    }
    Keys.onPressed: event => {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return
        const page = Math.max(44, list.height - 44)
        const steps = { [Qt.Key_Up]: -44, [Qt.Key_Down]: 44, [Qt.Key_PageUp]: -page, [Qt.Key_PageDown]: page,
                        [Qt.Key_Home]: -list.contentHeight, [Qt.Key_End]: list.contentHeight }
        if (steps[event.key] !== undefined) {
            view.scrollBy(steps[event.key])
            event.accepted = true
        }
    }

    Item {
        id: bar
        width: parent.width
        height: 52
        Text {
            objectName: "shortcutsTitle"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 2 * (doneButton.width + 32))
            text: view.sheetTitle
            font: Fonts.headline
            color: Colors.label
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
            Accessible.ignored: !visible
        }
        Text {
            id: doneButton
            objectName: "doneButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: Strings.text("Shared.Done")
            font: Fonts.headline
            color: Colors.accent
            opacity: doneArea.pressed ? 0.5 : 1
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.ignored: !visible
            Accessible.onPressAction: view.dismissRequested()
            Keys.onReturnPressed: view.dismissRequested()
            Keys.onEnterPressed: view.dismissRequested()
            Keys.onSpacePressed: view.dismissRequested()
            FocusRing { target: doneButton; inset: -4; radius: 6 }
            MouseArea { id: doneArea; anchors.fill: parent; anchors.margins: -8; onClicked: view.dismissRequested() }
        }
    }

    GroupedList {
        id: list
        objectName: "shortcutsList"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        scrollContentBackgroundHidden: true
        topPadding: 0

        Repeater {
            model: KeyboardShortcuts.sections
            delegate: ListSection {
                id: section
                required property var modelData
                headerText: Strings.text(modelData.title)
                accessibleListName: Strings.text(modelData.title)

                Repeater {
                    model: section.modelData.rows
                    delegate: ListCell {
                        id: row
                        required property var modelData
                        objectName: "shortcut." + modelData.id
                        readonly property string actionText: Strings.text(modelData.action)
                        readonly property string keysText: modelData.keys.join(", ")
                        topPadding: 8
                        bottomPadding: 8
                        Item {
                            objectName: "shortcutRow"
                            implicitHeight: Math.max(actionLabel.implicitHeight, caps.implicitHeight)
                            Accessible.role: Accessible.StaticText
                            Accessible.name: row.actionText + ": " + row.keysText
                            Accessible.ignored: !visible
                            Text {
                                id: actionLabel
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - caps.width - 12
                                text: row.actionText
                                font: Fonts.body
                                color: Colors.label
                                wrapMode: Text.Wrap
                            }
                            // Each key combination as a key cap.
                            Row {
                                id: caps
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                Repeater {
                                    model: row.modelData.keys
                                    delegate: Rectangle {
                                        required property string modelData
                                        width: capText.implicitWidth + 12
                                        height: capText.implicitHeight + 6
                                        radius: 5
                                        color: Colors.fill
                                        border.width: 1
                                        border.color: Colors.separator
                                        Text {
                                            id: capText
                                            anchors.centerIn: parent
                                            text: parent.modelData
                                            font: Fonts.make(Fonts.footnoteSize, Font.Medium)
                                            color: Colors.label
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
