import QtQuick
import Brevant
import Vesmara.Platform

// A centred hint for empty screens: a 32-point symbol in multicolour
// rendering over a body-size text, both in the secondary colour, 8 points
// apart, padded 16 points on every side.
Item {
    id: hint
    property string image: ""
    // A localization key of the main bundle, looked up when drawn.
    property string text: ""
    // Widest the text may grow before wrapping.
    property real maximumTextWidth: parent ? Math.max(0, parent.width - 32) : 320

    implicitWidth: stack.implicitWidth + 32
    implicitHeight: stack.implicitHeight + 32

    Column {
        id: stack
        anchors.centerIn: parent
        spacing: 8
        SymbolImage {
            objectName: "symbol"
            anchors.horizontalCenter: parent.horizontalCenter
            name: hint.image
            pointSize: 32
            color: Colors.secondaryLabel
            renderingMode: SymbolImage.Multicolor
        }
        Text {
            objectName: "text"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, hint.maximumTextWidth)
            text: Strings.text(hint.text)
            font: Fonts.body
            color: Colors.secondaryLabel
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
