import QtQuick
import Vesmara.Platform

// A phone-sized screen with a large navigation title over its content.
Rectangle {
    id: screen
    property string title: ""
    property bool largeTitle: true
    default property alias content: body.data
    // Items that cover the whole screen, title included.
    property alias overlayItems: overlayLayer.data
    property int settleMilliseconds: 500

    width: 390
    height: 844
    color: Colors.groupedBackground

    Item {
        id: body
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
    Item {
        id: titleBar
        width: parent.width
        height: screen.title.length > 0 ? (screen.largeTitle ? 100 : 52) : 0
        visible: height > 0
        Text {
            x: 20
            anchors.bottom: parent.bottom
            anchors.bottomMargin: screen.largeTitle ? 6 : 14
            anchors.horizontalCenter: screen.largeTitle ? undefined : parent.horizontalCenter
            text: screen.title
            font: screen.largeTitle ? Fonts.largeTitle : Fonts.headline
            color: Colors.label
        }
    }
    Item {
        id: overlayLayer
        anchors.fill: parent
        z: 10
    }
}
