import QtQuick
import QtQuick.Controls.Basic
import Vesmara.Platform

// One preset in the preset menu: its icon in a 24-point frame, its name and,
// when it is the one in effect, a check mark.
MenuItem {
    id: item

    // An item of PresetsSectionModel.presets.
    property var preset: ({})
    // Whether it is the preset in effect.
    property bool isCurrent: false

    // Its name for assistive technology (the face draws its own).
    text: preset.displayName || ""
    Accessible.description: isCurrent ? Strings.text("Accessibility.Current") : ""
    Accessible.ignored: !visible

    implicitHeight: 44
    leftPadding: 12
    rightPadding: 12
    font: Fonts.body

    contentItem: Item {
        implicitHeight: 24
        implicitWidth: 24 + 8 + name.implicitWidth + 8 + 19

        Item {
            id: icon
            width: 24; height: 24
            anchors.verticalCenter: parent.verticalCenter

            Image {
                anchors.fill: parent
                visible: item.preset.imageUrl.toString().length > 0
                source: item.preset.imageUrl
                sourceSize: Qt.size(48, 48)
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
            // An unknown symbol name draws nothing: the frame stays empty.
            SymbolImage {
                anchors.fill: parent
                visible: item.preset.imageUrl.toString().length === 0
                name: item.preset.imageName
                color: Colors.secondaryLabel
            }
        }
        Text {
            id: name
            objectName: "presetName"
            x: icon.width + 8
            width: parent.width - x - 8 - check.width
            anchors.verticalCenter: parent.verticalCenter
            text: item.preset.displayName
            font: item.font
            color: Colors.label
            elide: Text.ElideRight
        }
        SymbolImage {
            id: check
            objectName: "currentMark"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            pointSize: 16
            width: 19; height: 19
            visible: item.isCurrent
            name: "checkmark.circle.fill"
            renderingMode: SymbolImage.Multicolor
            color: Colors.accent
        }
    }

    background: Rectangle {
        radius: 8
        color: item.highlighted || item.down ? Colors.fill : "transparent"
    }
}
