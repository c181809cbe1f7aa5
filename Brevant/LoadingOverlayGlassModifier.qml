import QtQuick
import Brevant
import Vesmara.Platform

// The card behind the loading overlay's content: glass in a rounded
// rectangle of radius 20 on systems that have the glass material (26 and
// later), otherwise the regular blur material clipped to radius 16.
Item {
    id: modifier
    property bool glass: Platform.isAtLeast26
    default property alias content: holder.data
    // The background is matched as "LoadingWindow": its geometry may be
    // offset while it moves to or from another view's window.
    property MatchedGeometry windowMatch: null
    readonly property real cornerRadius: glass ? 20 : 16
    readonly property alias background: background

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Rectangle {
        id: background
        objectName: "windowBackground"
        x: modifier.windowMatch ? modifier.windowMatch.offsetX : 0
        y: modifier.windowMatch ? modifier.windowMatch.offsetY : 0
        width: modifier.width + (modifier.windowMatch ? modifier.windowMatch.offsetWidth : 0)
        height: modifier.height + (modifier.windowMatch ? modifier.windowMatch.offsetHeight : 0)
        radius: Math.min(modifier.cornerRadius, height / 2)
        color: modifier.glass ? (Platform.dark ? Qt.rgba(0.2, 0.2, 0.22, 0.9) : Qt.rgba(1, 1, 1, 0.9))
                              : (Platform.dark ? Qt.rgba(0.15, 0.15, 0.16, 0.98) : Qt.rgba(0.97, 0.97, 0.98, 0.98))
        border.width: modifier.glass ? 1 : 0
        border.color: Platform.dark ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 1, 1, 0.95)
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
