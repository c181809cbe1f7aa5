import QtQuick
import Brevant
import Vesmara.Platform

// A pill-shaped button for a bar strip.
//
//   isSecondary false: white (isTextLight) or black text on accentColor, or
//   on the app's accent colour when accentColor is not set;
//   isSecondary true: primary text on the primary colour at 10 % opacity.
//   Tapping runs action() and emits clicked().
Item {
    id: button
    property string icon: ""
    property string text: ""
    property var accentColor: undefined
    property var action: null
    property bool isSecondary: false
    property bool isTextLight: false

    readonly property bool hasAccentColor: accentColor !== undefined && accentColor !== null
    readonly property color foregroundColor: isSecondary ? Colors.label : (isTextLight ? "#ffffff" : "#000000")
    readonly property color backgroundColor: isSecondary ? Colors.withOpacity(Colors.label, 0.1)
                                                         : (hasAccentColor ? accentColor : Colors.accent)
    readonly property alias pressed: tap.pressed

    signal clicked()

    implicitWidth: face.implicitWidth
    implicitHeight: face.implicitHeight
    activeFocusOnTab: true
    opacity: enabled ? (tap.pressed ? 0.7 : 1) : 0.4

    Accessible.role: Accessible.Button
    Accessible.ignored: !visible
    Accessible.name: face.label.text
    Accessible.onPressAction: trigger()

    function trigger() {
        if (typeof action === "function")
            action()
        clicked()
    }

    PillLabel {
        id: face
        anchors.fill: parent
        icon: button.icon
        text: button.text
        foreground: button.foregroundColor
        background: button.backgroundColor
    }
    TapHandler {
        id: tap
        onTapped: button.trigger()
    }
    Keys.onSpacePressed: trigger()
    Keys.onReturnPressed: trigger()
}
