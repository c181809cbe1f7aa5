import QtQuick
import Vesmara.Platform

// A sheet: a panel that slides up from the bottom over a dimmed screen. It
// rests at medium height (about half the window) or large (nearly all of
// it) when `detents` allows both; dragging the grabber moves between them,
// and dragging down past the lowest one (or tapping the dimmed area) closes
// the sheet, exactly as the content's own dismiss() does. Taps on the panel
// belong to its content alone. `showing` is what
// the owner watches: it turns false however the sheet closed.
Item {
    id: sheet

    enum Detent { Medium, Large }

    property bool showing: false
    property var detents: [Sheet.Detent.Large]
    property int detent: detents[0]
    property Component content: null
    readonly property Item contentItem: loader.item
    readonly property real mediumHeight: Math.round(height * 0.55)
    readonly property real largeHeight: height - 12

    function dismiss() { showing = false }

    anchors.fill: parent
    visible: showing || slide.running
    z: 100

    // While open the sheet is modal: what lies under it (the items placed
    // before it beside it, no higher than it) takes no input and no
    // keyboard focus, so Tab goes round the sheet's own controls. The item
    // that had the focus when it opened gets it back when it closes.
    property Item focusBeforeShowing: null
    property var itemsUnder: []
    onShowingChanged: {
        if (showing) {
            detent = detents[0]
            focusBeforeShowing = Window.activeFocusItem
            const under = []
            for (let i = 0; parent && i < parent.children.length; ++i) {
                const item = parent.children[i]
                if (item === sheet)
                    break
                if (item.enabled && item.z <= sheet.z) {
                    item.enabled = false
                    under.push(item)
                }
            }
            itemsUnder = under
            return
        }
        for (const item of itemsUnder)
            if (item)
                item.enabled = true
        itemsUnder = []
        if (focusBeforeShowing !== null && focusBeforeShowing.visible)
            focusBeforeShowing.forceActiveFocus()
        focusBeforeShowing = null
    }
    Component.onDestruction: {
        for (const item of itemsUnder)
            if (item)
                item.enabled = true
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: sheet.showing ? 0.3 : 0
        Behavior on opacity { NumberAnimation { duration: 250 } }
    }
    // A tap beside the panel closes the sheet. A mouse area (not a passive
    // tap handler) only gets presses that nothing above it took, so taps on
    // the panel's own controls never reach it.
    MouseArea {
        objectName: "sheetOutside"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onClicked: sheet.dismiss()
    }

    Rectangle {
        id: panel
        objectName: "sheetPanel"
        width: parent.width
        height: sheet.detent === Sheet.Detent.Medium ? sheet.mediumHeight : sheet.largeHeight
        y: sheet.showing ? sheet.height - height + drag.offset : sheet.height
        radius: 12
        color: Colors.groupedBackground
        Behavior on y { enabled: !drag.active; NumberAnimation { id: slide; duration: 300; easing.type: Easing.OutCubic } }
        Behavior on height { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

        // Presses on the panel's empty parts stay on the panel.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        // Square off the bottom corners.
        Rectangle { width: parent.width; height: parent.radius; anchors.bottom: parent.bottom; color: parent.color }

        Rectangle {
            id: grabber
            width: 36; height: 5; radius: 2.5
            anchors.horizontalCenter: parent.horizontalCenter
            y: 5
            color: Colors.tertiaryLabel
            visible: sheet.detents.length > 1
        }
        DragHandler {
            id: drag
            target: null
            yAxis.enabled: true
            xAxis.enabled: false
            property real offset: active ? Math.max(-(sheet.largeHeight - panel.height), translation.y) : 0
            onActiveChanged: {
                if (active) return
                if (translation.y > 120) {
                    if (sheet.detent === Sheet.Detent.Large && sheet.detents.indexOf(Sheet.Detent.Medium) >= 0)
                        sheet.detent = Sheet.Detent.Medium
                    else
                        sheet.dismiss()
                } else if (translation.y < -80 && sheet.detents.indexOf(Sheet.Detent.Large) >= 0) {
                    sheet.detent = Sheet.Detent.Large
                }
            }
        }

        Loader {
            id: loader
            anchors.fill: parent
            anchors.topMargin: 12
            // Built when the sheet opens and kept while it slides away;
            // a sheet never opened builds nothing.
            active: sheet.showing || (slide.running && item !== null)
            sourceComponent: sheet.content
        }
    }
}
