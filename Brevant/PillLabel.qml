import QtQuick
import Brevant
import Vesmara.Platform

// The face of the bar controls: an optional 18-point symbol and a text in
// medium weight, 8 points apart, padded 12 points above and below and 16 to
// the sides, on a capsule.
Item {
    id: pill
    property string icon: ""
    // A localization key of the main bundle.
    property string text: ""
    property color foreground: "white"
    property color background: Colors.accent

    readonly property bool hasIcon: icon.length > 0
    readonly property alias label: label

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 24

    Rectangle {
        objectName: "capsule"
        anchors.fill: parent
        radius: height / 2
        color: pill.background
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        SymbolImage {
            objectName: "icon"
            visible: pill.hasIcon
            anchors.verticalCenter: parent.verticalCenter
            width: 18; height: 18
            name: pill.icon
            color: pill.foreground
        }
        Text {
            id: label
            objectName: "label"
            anchors.verticalCenter: parent.verticalCenter
            text: Strings.text(pill.text)
            font: Fonts.make(Fonts.bodySize, Font.Medium)
            color: pill.foreground
        }
    }
}
