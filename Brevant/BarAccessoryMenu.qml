import QtQuick
import Brevant
import Vesmara.Platform

// A pull-down menu for a bar strip: its face is the pill label in white on
// the app's accent colour; its entries are the menu items given to it.
//
//   BarAccessoryMenu {
//       icon: "ellipsis.circle"; text: "Shared.More"
//       KitMenuItem { text: "Copy"; onTriggered: ... }
//   }
Item {
    id: control
    property string icon: ""
    property string text: ""
    default property alias menuItems: menu.contentData
    readonly property alias menu: menu
    readonly property alias pressed: tap.pressed

    implicitWidth: face.implicitWidth
    implicitHeight: face.implicitHeight
    activeFocusOnTab: true
    opacity: enabled ? (tap.pressed ? 0.7 : 1) : 0.4

    Accessible.role: Accessible.ButtonMenu
    Accessible.ignored: !visible
    Accessible.name: face.label.text

    function open() {
        menu.popup(control, 0, control.height + 6)
    }

    PillLabel {
        id: face
        anchors.fill: parent
        icon: control.icon
        text: control.text
        foreground: "#ffffff"
        background: Colors.accent
    }
    TapHandler {
        id: tap
        onTapped: control.open()
    }
    Keys.onSpacePressed: open()

    KitMenu {
        id: menu
        title: face.label.text
    }
}
