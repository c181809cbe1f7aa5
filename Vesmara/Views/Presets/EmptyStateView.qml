import QtQuick
import Vesmara.Platform

// A placeholder for a list without rows: a large symbol, a title and a
// description, centred.
Item {
    id: placeholder

    property string symbol: ""
    property string title: ""
    property string description: ""

    implicitHeight: column.implicitHeight + 2 * 28
    implicitWidth: column.implicitWidth

    Column {
        id: column
        width: parent.width
        y: 28

        SymbolImage {
            objectName: "emptySymbol"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 46
            height: 46
            name: placeholder.symbol
            color: Colors.secondaryLabel
        }
        Item { width: 1; height: 14 }
        Text {
            objectName: "emptyTitle"
            width: parent.width
            text: placeholder.title
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
            font: Fonts.make(Fonts.title3Size, Font.Bold)
            color: Colors.label
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 6 }
        Text {
            objectName: "emptyText"
            width: parent.width
            text: placeholder.description
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
            font: Fonts.subheadline
            color: Colors.secondaryLabel
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeight: 1.1
        }
    }
}
