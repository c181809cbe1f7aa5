import QtQuick
import Vesmara.Platform

// A preset's icon: the app's image asset named after the preset's
// imageName, fitted into 24 × 24 points; without such an image, the system
// symbol of that name in 20 × 20 points in the secondary colour; and when
// that is no symbol either, empty space of the same size.
Item {
    id: icon

    property string imageName: ""
    // The image asset's address (empty when there is none).
    property url imageUrl: ""
    readonly property bool showsImage: imageUrl.toString().length > 0

    implicitWidth: 24
    implicitHeight: 24

    Image {
        objectName: "presetImage"
        anchors.fill: parent
        visible: icon.showsImage
        source: icon.imageUrl
        sourceSize: Qt.size(48, 48)
        fillMode: Image.PreserveAspectFit
        smooth: true
        asynchronous: false
    }
    SymbolImage {
        objectName: "presetSymbol"
        anchors.centerIn: parent
        width: 20; height: 20
        visible: !icon.showsImage
        name: icon.showsImage ? "" : icon.imageName
        color: Colors.secondaryLabel
    }
}
