import QtQuick
import Vesmara.Platform

// The keyboard focus mark: an accent outline around the item that has the
// active focus (placed inside it, filling it). When the item takes the
// focus inside a scrolling list, the list scrolls it into sight.
Rectangle {
    id: ring

    property Item target: parent
    property real inset: 2

    // Scrolls the nearest enclosing flickable so the target shows, clear of
    // what covers the list's bottom (its bottom padding, such as the tab bar).
    function reveal() {
        let list = target ? target.parent : null
        while (list && !(list.contentY !== undefined && list.contentItem !== undefined && list.flicking !== undefined))
            list = list.parent
        if (!list)
            return
        const top = target.mapToItem(list.contentItem, 0, 0).y
        const covered = list.bottomPadding !== undefined ? Math.min(list.bottomPadding, 100) : 0
        const maxY = Math.max(0, list.contentHeight - list.height)
        if (top - 8 < list.contentY)
            list.contentY = Math.max(0, top - 8)
        else if (top + target.height + covered > list.contentY + list.height)
            list.contentY = Math.min(maxY, top + target.height + covered - list.height)
    }

    anchors.fill: parent
    anchors.margins: inset
    visible: target !== null && target.activeFocus
    color: "transparent"
    radius: 8
    border.width: 2
    border.color: Colors.accent
    z: 10

    Connections {
        target: ring.target
        function onActiveFocusChanged() {
            if (ring.target.activeFocus)
                ring.reveal()
        }
    }
}
