import QtQuick
import Brevant
import Vesmara.Platform

// A round close button: the symbol "xmark.circle.fill" in the primary colour
// with hierarchical rendering, at the title-2 text size.
Item {
    id: button
    property var action: null
    readonly property alias pressed: tap.pressed

    signal clicked()

    implicitWidth: symbol.implicitWidth
    implicitHeight: symbol.implicitHeight
    activeFocusOnTab: true
    opacity: tap.pressed ? 0.6 : 1

    Accessible.role: Accessible.Button
    Accessible.ignored: !visible
    Accessible.name: "Close"
    Accessible.onPressAction: trigger()

    function trigger() {
        if (typeof action === "function")
            action()
        clicked()
    }

    SymbolImage {
        id: symbol
        objectName: "symbol"
        anchors.fill: parent
        name: "xmark.circle.fill"
        pointSize: Fonts.title2Size
        color: Colors.label
        renderingMode: SymbolImage.Hierarchical
    }
    TapHandler {
        id: tap
        onTapped: button.trigger()
    }
    Keys.onSpacePressed: trigger()
}
