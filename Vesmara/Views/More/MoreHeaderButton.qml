import QtQuick
import Vesmara.Platform

// A text button for a section header: accent text in the subheadline font,
// dimmed while pressed, when disabled, and while `dimmed` (still pressable,
// and keeping the keyboard focus). Reached with Tab; Return, Enter and Space
// press it.
Item {
    id: button

    property string text: ""
    property font font: Fonts.subheadline
    property bool dimmed: false

    signal clicked()

    function trigger() {
        if (enabled)
            clicked()
    }

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    activeFocusOnTab: true
    opacity: !enabled || dimmed ? 0.4 : (area.pressed ? 0.5 : 1)

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.ignored: !visible
    Accessible.onPressAction: trigger()

    Text {
        id: label
        text: button.text
        font: button.font
        color: Colors.accent
    }
    MouseArea {
        id: area
        anchors.fill: parent
        anchors.margins: -8
        onClicked: button.trigger()
    }
    MoreFocusRing {}

    Keys.onReturnPressed: trigger()
    Keys.onEnterPressed: trigger()
    Keys.onSpacePressed: trigger()
}
