import QtQuick
import Brevant
import Vesmara.Platform

// A section title: one line of body-size bold text in the primary colour,
// not upper-cased. A text too long for the line is first set a little
// tighter, then loses characters from its middle. A heading for assistive
// technology.
Item {
    id: header
    // A localization key of bundle.
    property string text: ""
    property ResourceBundle bundle: Platform.mainBundle
    property font font: Fonts.make(Fonts.bodySize, Font.Bold)

    readonly property string shownText: bundle ? bundle.text(text) : text
    // Tightening allowed before the text is cut.
    readonly property real maximumTightening: -0.6
    readonly property bool tightened: metrics.advanceWidth > width && width > 0
    readonly property alias label: label

    implicitWidth: metrics.advanceWidth
    implicitHeight: label.implicitHeight

    Accessible.role: Accessible.Heading
    Accessible.name: shownText
    Accessible.ignored: !visible

    TextMetrics {
        id: metrics
        font: header.font
        text: header.shownText
    }
    Text {
        id: label
        objectName: "label"
        width: header.width
        text: header.shownText
        font.family: header.font.family
        font.pixelSize: header.font.pixelSize
        font.weight: header.font.weight
        font.letterSpacing: header.tightened ? header.maximumTightening : 0
        color: Colors.label
        maximumLineCount: 1
        elide: Text.ElideMiddle
    }
}
