import QtQuick
import Vesmara.Platform
import Vesmara.Views

// The icon picker: the thirteen preset icons as tiles in a five-column
// grid. The tile whose name equals `selectedIcon` exactly is marked;
// tapping a tile (or Return or Space on it) picks it, "Shared.Done" (or
// Escape) closes without a change.
FocusScope {
    id: picker

    property string selectedIcon: ""
    // { name, imageUrl } per tile, in order.
    property var choices: []
    property int columns: 5
    readonly property alias grid: grid

    signal picked(string name)
    signal dismissRequested()

    Component.onCompleted: forceActiveFocus()
    Keys.onEscapePressed: picker.dismissRequested()

    GradientBackground {
        anchors.fill: parent
        anchors.topMargin: -12
        radius: 12
    }
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

    Item {
        id: bar
        width: parent.width
        height: 52
        Text {
            objectName: "pickerTitle"
            anchors.centerIn: parent
            text: Strings.text("Presets.IconPicker.Title")
            font: Fonts.headline
            color: Colors.label
        }
        Text {
            id: doneButton
            objectName: "doneButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: Strings.text("Shared.Done")
            font: Fonts.headline
            color: Colors.accent
            opacity: doneArea.pressed ? 0.5 : 1
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: text
            Keys.onReturnPressed: picker.dismissRequested()
            Keys.onSpacePressed: picker.dismissRequested()
            FocusRing { target: doneButton; inset: -4; radius: 6 }
            MouseArea { id: doneArea; anchors.fill: parent; anchors.margins: -8; onClicked: picker.dismissRequested() }
        }
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentWidth: width
        contentHeight: grid.height + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Grid {
            id: grid
            objectName: "iconGrid"
            x: 16
            y: 16
            width: scroller.width - 32
            columns: picker.columns
            columnSpacing: 8
            rowSpacing: 16
            readonly property real tileWidth: Math.max(10, (width - (columns - 1) * columnSpacing) / columns)

            Repeater {
                model: picker.choices
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    required property int index
                    readonly property bool selected: modelData.name === picker.selectedIcon
                    objectName: "tile." + modelData.name
                    width: grid.tileWidth
                    height: 60
                    radius: 12
                    color: selected ? Colors.withOpacity(Colors.accent, 0.2) : Colors.secondaryGroupedBackground
                    border.width: selected ? 2 : 0
                    border.color: Colors.accent
                    activeFocusOnTab: true
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: modelData.name
                    Accessible.checked: selected
                    Keys.onReturnPressed: picker.picked(modelData.name)
                    Keys.onEnterPressed: picker.picked(modelData.name)
                    Keys.onSpacePressed: picker.picked(modelData.name)

                    Image {
                        anchors.centerIn: parent
                        width: 32; height: 32
                        source: tile.modelData.imageUrl
                        sourceSize: Qt.size(64, 64)
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                    }
                    FocusRing { target: tile; radius: 10 }
                    MouseArea { anchors.fill: parent; onClicked: picker.picked(tile.modelData.name) }
                }
            }
        }
    }
}
