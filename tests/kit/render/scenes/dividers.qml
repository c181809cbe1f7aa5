import QtQuick
import Vesmara.Platform
import "parts"

// Divider lines wherever the layout puts them: rows of fractional heights
// (so the separators fall between pixel rows), and bare hairlines at
// fractional places. Each must come out as one whole row of device pixels
// (the divider pixel test reads this scene's pixels at scales 1 and 2).
Screen {
    id: scene
    title: "Dividers"
    height: 560

    // For the pixel test: the card's column to read, in the scene's units,
    // and how many dividers cross it.
    readonly property real probeX: width - 40
    function cardArea() {
        const card = section.children[1]
        const p = card.mapToItem(scene, 0, 0)
        return Qt.rect(p.x, p.y, card.width, card.height)
    }
    function plainArea() {
        const p = plain.mapToItem(scene, 0, 0)
        return Qt.rect(p.x, p.y, plain.width, plain.height)
    }
    readonly property int cardDividers: rowHeights.length - 1
    readonly property int plainDividers: plainOffsets.length
    readonly property color cardColor: Colors.secondaryGroupedBackground
    readonly property color dividerColor: Colors.separator

    readonly property var rowHeights: [44.25, 44.5, 44.75, 45.2, 44.6, 44.33, 44]
    readonly property var plainOffsets: [10.2, 20.5, 30.8, 41.33, 52.66]

    GroupedList {
        id: list
        width: parent.width
        height: 360
        interactive: false
        ListSection {
            id: section
            headerText: "Rows of fractional heights"
            Repeater {
                model: scene.rowHeights
                ListCell {
                    required property real modelData
                    required property int index
                    minimumHeight: modelData
                    topPadding: 0
                    bottomPadding: 0
                    Text { text: "Row " + (index + 1); font: Fonts.body; color: Colors.label }
                }
            }
        }
    }

    Rectangle {
        id: plain
        y: 370.4
        x: 16
        width: parent.width - 32
        height: 64
        radius: 10
        color: Colors.secondaryGroupedBackground
        Repeater {
            model: scene.plainOffsets
            Hairline {
                required property real modelData
                y: modelData
                x: 0
                width: plain.width
            }
        }
    }
}
