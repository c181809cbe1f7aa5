import QtQuick
import Vesmara.Platform
import Vesmara.Views

// The offer to undo a deletion: a pill with what was deleted and an
// "Shared.Undo" button, shown while `text` is not empty.
//
// For assistive technology it is an alert whose name is what was deleted:
// it enters the tree as it shows (and renames itself for the next
// deletion), so a screen reader says it. When it goes while its button has
// the keyboard focus, it asks its owner to put the focus elsewhere
// (focusLeaving).
Item {
    id: bar

    property string text: ""
    signal undoRequested()
    signal focusLeaving()

    readonly property bool shown: text.length > 0

    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
    Accessible.ignored: !shown
    onShownChanged: if (!shown && undoButton.activeFocus) bar.focusLeaving()

    function focusButton() { undoButton.forceActiveFocus() }

    implicitWidth: Math.min(pill.implicitWidth, parent ? parent.width - 32 : pill.implicitWidth)
    implicitHeight: 48
    width: implicitWidth
    height: implicitHeight
    visible: opacity > 0
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 180 } }

    Rectangle {
        id: pill
        implicitWidth: message.implicitWidth + undoButton.width + 20 + 12 + 8
        anchors.fill: parent
        radius: height / 2
        color: Platform.dark ? "#3a3a3c" : "#1c1c1e"

        Text {
            id: message
            objectName: "undoText"
            x: 20
            width: parent.width - x - undoButton.width - 20
            anchors.verticalCenter: parent.verticalCenter
            text: bar.text
            font: Fonts.subheadline
            color: "white"
            elide: Text.ElideMiddle
        }
        Rectangle {
            id: undoButton
            objectName: "undoButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: undoLabel.implicitWidth + 24
            height: 34
            radius: 17
            color: undoArea.pressed || activeFocus ? Qt.rgba(1, 1, 1, 0.25) : Qt.rgba(1, 1, 1, 0.12)
            border.width: activeFocus ? 2 : 0
            border.color: Platform.dark ? Colors.accent : "#a5b4fc"
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: undoLabel.text
            Accessible.description: bar.text
            Accessible.ignored: !bar.shown
            Accessible.onPressAction: bar.undoRequested()
            Keys.onReturnPressed: bar.undoRequested()
            Keys.onEnterPressed: bar.undoRequested()
            Keys.onSpacePressed: bar.undoRequested()
            Text {
                id: undoLabel
                anchors.centerIn: parent
                text: Strings.text("Shared.Undo")
                font: Fonts.make(Fonts.subheadlineSize, Font.DemiBold)
                color: Platform.dark ? Colors.accent : "#a5b4fc"
            }
            MouseArea { id: undoArea; anchors.fill: parent; onClicked: bar.undoRequested() }
        }
    }
}
