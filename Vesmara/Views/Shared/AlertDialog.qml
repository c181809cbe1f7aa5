import QtQuick
import Vesmara.Platform

// An alert: a title, a message and one button, centred over a dimmed screen.
// `showing` turns false when the button is pressed.
Item {
    id: alert

    property bool showing: false
    property string title: ""
    property string message: ""
    property string buttonText: Strings.text("Shared.OK")

    anchors.fill: parent
    visible: showing
    z: 200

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
            Item { width: 1; height: 4 }
            Text {
                objectName: "alertMessage"
                x: 16; width: parent.width - 32
                text: alert.message
                font: Fonts.footnote
                color: Colors.label
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
            Item { width: 1; height: 19 }
            Hairline { width: parent.width }
            Item {
                objectName: "alertButton"
                width: parent.width
                height: 44
                Text {
                    anchors.centerIn: parent
                    text: alert.buttonText
                    font: Fonts.headline
                    color: Colors.accent
                }
                MouseArea { anchors.fill: parent; onClicked: alert.showing = false }
            }
        }
    }
}
