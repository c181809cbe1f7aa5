import QtQuick
import Vesmara.Platform

// Every system symbol of the set, with its name.
Rectangle {
    width: 390
    height: grid.implicitHeight + 32
    color: Colors.systemBackground
    readonly property var names: [
        "globe", "plus", "plus.square.on.square", "gearshape", "star", "star.slash", "checklist",
        "ellipsis", "ellipsis.circle", "safari", "checkmark", "checkmark.circle", "checkmark.circle.fill",
        "xmark", "xmark.circle.fill", "chevron.right", "chevron.down", "info.circle", "arrow.clockwise",
        "square.and.arrow.up", "doc.on.clipboard", "doc.on.doc", "trash", "pencil", "eye", "eye.slash",
        "iphone", "ipad", "desktopcomputer", "laptopcomputer", "link", "magnifyingglass",
        "exclamationmark.triangle.fill", "arrow.down.circle", "clock", "questionmark.circle"
    ]
    Grid {
        id: grid
        x: 16; y: 16
        columns: 4
        columnSpacing: 8
        rowSpacing: 14
        Repeater {
            model: names
            Column {
                required property string modelData
                width: 84
                spacing: 4
                SymbolImage {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 28; height: 28
                    name: modelData
                    color: Colors.accent
                    renderingMode: SymbolImage.Multicolor
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData
                    font: Fonts.caption2
                    color: Platform.hasSymbol(modelData) ? Colors.secondaryLabel : Colors.red
                    elide: Text.ElideMiddle
                }
            }
        }
    }
}
