import QtQuick
import Brevant
import QtQuick.Controls.Basic
import Vesmara.Platform

// The pop-up menu of the bar menu and picker: a rounded card of rows with an
// optional check mark in front.
//
// When it closes (a row chosen, Escape, a click beside it), the keyboard
// focus goes back to the item it was opened from (`popup(item, ...)`, or
// its parent), unless something the choice opened (a sheet) took it: a
// Tab-free Return then acts on that item again. `returnFocusTo` names
// another item. Its title names it for assistive technology.
Menu {
    id: menu
    margins: 8
    padding: 6
    implicitWidth: 250

    property Item returnFocusTo: null
    property Item opener: null


    onAboutToShow: {
        opener = returnFocusTo !== null ? returnFocusTo : parent
        // The menu's own item is what assistive technology sees.
        if (contentItem && contentItem.parent)
            contentItem.parent.Accessible.name = title
        // Its scroll indicator is nothing to read.
        if (contentItem && contentItem.ScrollIndicator.vertical)
            contentItem.ScrollIndicator.vertical.Accessible.ignored = true
    }
    onClosed: {
        const item = opener
        opener = null
        if (!item || !item.visible || !item.enabled)
            return
        const window = item.Window.window
        const focused = window ? window.activeFocusItem : null
        if (focused && focused !== window.contentItem && !isInMenu(focused))
            return
        item.forceActiveFocus(Qt.PopupFocusReason)
    }
    function isInMenu(item) {
        for (let p = item; p; p = p.parent)
            if (p === menu.contentItem)
                return true
        return false
    }

    background: Rectangle {
        implicitWidth: 250
        radius: 14
        color: Platform.dark ? "#2c2c2e" : "#ffffff"
        border.width: 1
        border.color: Colors.withOpacity(Colors.label, 0.08)
        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.topMargin: 4
            anchors.bottomMargin: -6
            anchors.leftMargin: -2
            anchors.rightMargin: -2
            radius: parent.radius + 4
            color: Qt.rgba(0, 0, 0, Platform.dark ? 0.4 : 0.1)
        }
    }

    delegate: KitMenuItem {}

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 140; easing.type: Easing.OutCubic }
        NumberAnimation { property: "scale"; from: 0.92; to: 1; duration: 180; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 }
    }
}
