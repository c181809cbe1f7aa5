import QtQuick
import Vesmara.Platform
import Vesmara.Views

// One preset row: its icon, then its display name and, for a desktop,
// tablet or mobile viewport, the viewport's name in a caption line.
Item {
    id: row

    property string displayName: ""
    property string viewportCaption: ""
    property string imageName: ""
    property url imageUrl: ""
    // The hidden list's look: the name in the secondary colour, no caption.
    property bool secondaryStyle: false

    implicitWidth: 24 + 8 + texts.implicitWidth
    implicitHeight: Math.max(24, texts.implicitHeight)

    PresetIcon {
        id: icon
        anchors.verticalCenter: parent.verticalCenter
        imageName: row.imageName
        imageUrl: row.imageUrl
    }
    Column {
        id: texts
        x: icon.width + 8
        width: row.width - x
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "presetName"
            width: parent.width
            text: row.displayName
            font: Fonts.body
            color: row.secondaryStyle ? Colors.secondaryLabel : Colors.label
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "viewportCaption"
            visible: !row.secondaryStyle && row.viewportCaption.length > 0
            width: parent.width
            text: row.viewportCaption
            font: Fonts.caption
            color: Colors.secondaryLabel
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
