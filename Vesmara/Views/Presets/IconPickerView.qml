import QtQuick
import Vesmara.Platform
import Vesmara.Views

// The icon picker: the preset icons as tiles in a five-column grid, each
// with its name under it. One tile is the current one: at first the
// preset's icon (`selectedIcon`, the first tile when that is none of them),
// then whichever a click or the arrow keys (Home and End too) move to; it is
// marked, and holds the keyboard focus while the grid has it. Return or
// Enter, a double click or "Shared.Done" picks the current tile; Escape or
// "Shared.Cancel" closes without a change. Tab reaches the grid once (at
// the current tile), then the bar's buttons.
FocusScope {
    id: picker

    property string selectedIcon: ""
    // { name, displayName, imageUrl } per tile, in order.
    property var choices: []
    property int columns: 5
    readonly property alias grid: grid
    // The tile marked now, by index into `choices`.
    property int currentIndex: 0
    readonly property string currentIcon: currentIndex >= 0 && currentIndex < choices.length
                                          ? choices[currentIndex].name : ""
    // The sheet gives the focus to the current tile.
    readonly property Item initialFocusItem: tiles.count > currentIndex ? tiles.itemAt(currentIndex) : null

    signal picked(string name)
    signal dismissRequested()

    function indexOfIcon(name) {
        for (let i = 0; i < choices.length; ++i)
            if (choices[i].name === name) return i
        return -1
    }
    function moveTo(index) {
        if (choices.length === 0) return
        const next = Math.max(0, Math.min(choices.length - 1, index))
        // The focus first: the tile that had it leaves the Tab chain.
        const tile = tiles.itemAt(next)
        if (tile) tile.forceActiveFocus(Qt.TabFocusReason)
        currentIndex = next
    }
    function confirm() {
        if (currentIcon.length > 0) picked(currentIcon)
    }

    Component.onCompleted: {
        currentIndex = Math.max(0, indexOfIcon(selectedIcon))
        forceActiveFocus()
    }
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
            id: cancelButton
            objectName: "cancelButton"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: Strings.text("Shared.Cancel")
            font: Fonts.body
            color: Colors.accent
            opacity: cancelArea.pressed ? 0.5 : 1
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.onPressAction: picker.dismissRequested()
            Keys.onReturnPressed: picker.dismissRequested()
            Keys.onEnterPressed: picker.dismissRequested()
            Keys.onSpacePressed: picker.dismissRequested()
            FocusRing { target: cancelButton; inset: -4; radius: 6 }
            MouseArea { id: cancelArea; anchors.fill: parent; anchors.margins: -8; onClicked: picker.dismissRequested() }
        }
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
            Accessible.onPressAction: picker.confirm()
            Keys.onReturnPressed: picker.confirm()
            Keys.onEnterPressed: picker.confirm()
            Keys.onSpacePressed: picker.confirm()
            FocusRing { target: doneButton; inset: -4; radius: 6 }
            MouseArea { id: doneArea; anchors.fill: parent; anchors.margins: -8; onClicked: picker.confirm() }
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
            rowSpacing: 14
            readonly property real tileWidth: Math.max(10, (width - (columns - 1) * columnSpacing) / columns)
            Accessible.role: Accessible.List
            Accessible.name: Strings.text("Presets.IconPicker.Title")

            Repeater {
                id: tiles
                model: picker.choices
                delegate: Item {
                    id: tile
                    required property var modelData
                    required property int index
                    readonly property bool selected: index === picker.currentIndex
                    objectName: "tile." + modelData.name
                    width: grid.tileWidth
                    height: face.height + 6 + label.height
                    // Only the current tile is on the Tab chain: the arrows
                    // move within the grid.
                    activeFocusOnTab: selected
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: modelData.displayName || modelData.name
                    Accessible.checkable: true
                    Accessible.checked: selected
                    Accessible.onPressAction: picker.moveTo(index)
                    Keys.onReturnPressed: picker.confirm()
                    Keys.onEnterPressed: picker.confirm()
                    Keys.onSpacePressed: picker.moveTo(index)
                    Keys.onLeftPressed: picker.moveTo(index - 1)
                    Keys.onRightPressed: picker.moveTo(index + 1)
                    Keys.onUpPressed: if (index - picker.columns >= 0) picker.moveTo(index - picker.columns)
                    Keys.onDownPressed: if (index + picker.columns < picker.choices.length) picker.moveTo(index + picker.columns)
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Home) {
                            picker.moveTo(0)
                            event.accepted = true
                        } else if (event.key === Qt.Key_End) {
                            picker.moveTo(picker.choices.length - 1)
                            event.accepted = true
                        }
                    }

                    Rectangle {
                        id: face
                        width: parent.width
                        height: 60
                        radius: 12
                        color: tile.selected ? Colors.withOpacity(Colors.accent, 0.2) : Colors.secondaryGroupedBackground
                        border.width: tile.selected ? 2 : 0
                        border.color: Colors.accent

                        Image {
                            anchors.centerIn: parent
                            width: 32; height: 32
                            visible: tile.modelData.imageUrl.toString().length > 0
                            source: tile.modelData.imageUrl
                            sourceSize: Qt.size(64, 64)
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                        }
                        // An icon that is a symbol (the plain globe).
                        SymbolImage {
                            anchors.centerIn: parent
                            width: 30; height: 30
                            visible: tile.modelData.imageUrl.toString().length === 0
                            name: visible ? tile.modelData.name : ""
                            color: Colors.secondaryLabel
                        }
                        FocusRing { target: tile; radius: 14; inset: -3 }
                    }
                    Text {
                        id: label
                        objectName: "tileName"
                        anchors.top: face.bottom
                        anchors.topMargin: 6
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: tile.modelData.displayName || tile.modelData.name
                        font: Fonts.caption
                        color: tile.selected ? Colors.accent : Colors.secondaryLabel
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: picker.moveTo(tile.index)
                        onDoubleClicked: {
                            picker.moveTo(tile.index)
                            picker.confirm()
                        }
                    }
                }
            }
        }
    }
}
