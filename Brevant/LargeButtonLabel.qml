import QtQuick
import Brevant
import Vesmara.Platform

// A label for large buttons: an optional symbol and a text, 4 points apart;
// the text padded 8 points above and below, the line 10 points to the sides.
// It is only a label: put it inside a button.
Item {
    id: label
    property string iconName: ""
    // A localization key of the main bundle, looked up when drawn.
    property string text: ""
    property color color: Colors.accent
    property font font: Fonts.body

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        SymbolImage {
            objectName: "icon"
            visible: label.iconName.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: label.iconName
            pointSize: label.font.pixelSize
            color: label.color
        }
        Text {
            objectName: "text"
            anchors.verticalCenter: parent.verticalCenter
            topPadding: 8
            bottomPadding: 8
            text: Strings.text(label.text)
            font: label.font
            color: label.color
        }
    }
}
