import QtQuick
import Vesmara.Platform

// An on/off switch: a capsule track (green when on) with a round knob. It
// shows `checked` and asks for the other value with toggled(); the owner
// decides (the stored value may stay as it was). Clicked, or Space or
// Return while it has the focus.
Item {
    id: toggle

    property bool checked: false
    signal toggled(bool checked)

    function trigger() {
        if (enabled)
            toggled(!checked)
    }

    implicitWidth: 51
    implicitHeight: 31
    activeFocusOnTab: true
    opacity: enabled ? 1 : 0.4

    Accessible.role: Accessible.CheckBox
    Accessible.ignored: !visible
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onToggleAction: trigger()
    Accessible.onPressAction: trigger()

    Rectangle {
        objectName: "track"
        anchors.fill: parent
        radius: height / 2
        color: toggle.checked ? Colors.green : Colors.fill
        Behavior on color { ColorAnimation { duration: 150 } }
    }
    Rectangle {
        objectName: "knob"
        width: toggle.height - 4
        height: width
        radius: width / 2
        y: 2
        x: toggle.checked ? toggle.width - width - 2 : 2
        color: "white"
        border.width: 0.5
        border.color: Qt.rgba(0, 0, 0, 0.06)
        Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: toggle.trigger()
    }
    MoreFocusRing { radius: height / 2 }

    Keys.onSpacePressed: trigger()
    Keys.onReturnPressed: trigger()
    Keys.onEnterPressed: trigger()
}
