import QtQuick
import Brevant
import Vesmara.Platform

// A row previewing one alternate app icon: the image asset
// "<imageName>.Preview" (or "AppIcon.Preview" for an icon without
// imageName), 60 points square with 14-point continuous corners and a
// 1-point outline, then the icon's name; the whole row is its tap area.
Item {
    id: row
    // An AppIcon, or any object with name and imageName.
    property var icon: null

    readonly property string previewName: (icon && icon.imageName ? icon.imageName : "AppIcon") + ".Preview"
    readonly property string nameText: icon ? Strings.text(icon.name) : ""
    readonly property bool fillsWidth: true
    readonly property alias pressed: tap.pressed

    signal clicked()

    implicitWidth: 60 + 16 + label.implicitWidth
    implicitHeight: 60

    RoundedImage {
        id: preview
        objectName: "preview"
        anchors.verticalCenter: parent.verticalCenter
        width: 60; height: 60
        radius: 14
        source: Platform.mainBundle.imageUrl(row.previewName)
        borderWidth: 1
        borderColor: Platform.dark ? Qt.rgba(1, 1, 1, 0.18) : Qt.rgba(0, 0, 0, 0.08)
    }
    Text {
        id: label
        objectName: "name"
        anchors.verticalCenter: parent.verticalCenter
        x: 60 + 16
        width: Math.min(implicitWidth, row.width - x)
        text: row.nameText
        font: Fonts.body
        color: Colors.label
        elide: Text.ElideRight
    }
    TapHandler {
        id: tap
        onTapped: row.clicked()
    }
}
