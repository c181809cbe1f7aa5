import QtQuick
import Vesmara.Platform

// A web address on the Attributions screens, as a link: the address without
// its scheme in the accent colour. A click, or Return, Enter or Space with
// the keyboard focus, hands it to the desktop's web browser.
Text {
    id: link

    // The whole address (https).
    property string address: ""
    // What the link shows; the address by default.
    property string shownText: address

    signal opened()

    function open() {
        if (appServices.openInWebBrowser(address))
            link.opened()
    }

    text: shownText
    // Underlined while pointed at or focused, as links are.
    font: Qt.font({ family: Fonts.family, pixelSize: Fonts.footnoteSize,
                    underline: linkArea.containsMouse || activeFocus })
    color: Colors.accent
    elide: Text.ElideRight
    activeFocusOnTab: address.length > 0
    Accessible.role: Accessible.Link
    Accessible.name: shownText
    Accessible.description: address
    Accessible.onPressAction: open()
    Keys.onReturnPressed: open()
    Keys.onEnterPressed: open()
    Keys.onSpacePressed: open()
    MoreFocusRing { target: link }
    MouseArea {
        id: linkArea
        anchors.fill: parent
        anchors.margins: -4
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.open()
    }
}
