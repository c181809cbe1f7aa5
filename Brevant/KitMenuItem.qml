import QtQuick
import Brevant
import QtQuick.Controls.Basic
import Vesmara.Platform

// A row of KitMenu: check mark (when checkable), text, optional symbol.
MenuItem {
    id: item
    property string symbol: ""

    // A hidden row is not in the accessibility tree.
    Accessible.ignored: !visible

    implicitHeight: 40
    leftPadding: 12
    rightPadding: 12
    font: Fonts.body

    indicator: SymbolImage {
        x: item.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        width: 14; height: 14
        visible: item.checkable && item.checked
        name: "checkmark"
        color: Colors.label
    }
    contentItem: Row {
        leftPadding: item.checkable ? 22 : 0
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: item.availableWidth - (item.checkable ? 22 : 0) - (item.symbol.length > 0 ? 26 : 0)
            text: item.text
            font: item.font
            color: item.enabled ? Colors.label : Colors.tertiaryLabel
            elide: Text.ElideRight
        }
        SymbolImage {
            visible: item.symbol.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: 18; height: 18
            name: item.symbol
            color: Colors.label
        }
    }
    background: Rectangle {
        radius: 8
        color: item.highlighted || item.down ? Colors.fill : "transparent"
    }
}
