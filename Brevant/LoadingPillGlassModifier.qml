import QtQuick
import Brevant
import Vesmara.Platform

// The capsule behind the loading pill's content, then 8 points of padding to
// the sides and a top padding of 64 points on tablets, 8 elsewhere. Glass on
// systems that have it (26 and later); before that the secondary system
// background with a shadow of black at 33 % (radius 3, 3 points down).
Item {
    id: modifier
    property bool glass: Platform.isAtLeast26
    property bool isTablet: Platform.isTablet
    default property alias content: holder.data
    property MatchedGeometry windowMatch: null
    readonly property real topPadding: isTablet ? 64 : 8
    readonly property real sidePadding: 8
    readonly property alias background: background
    readonly property alias contentArea: holder

    implicitWidth: holder.childrenRect.width + 2 * sidePadding
    implicitHeight: holder.childrenRect.height + topPadding

    Item {
        id: capsuleArea
        x: modifier.sidePadding
        y: modifier.topPadding
        width: modifier.width - 2 * modifier.sidePadding
        height: modifier.height - modifier.topPadding

        // A soft shadow: rings of falling opacity under the capsule (fainter
        // under glass, which only needs to lift off the content).
        Repeater {
            model: 3
            Rectangle {
                required property int index
                x: background.x - (index + 1)
                y: background.y + 3 - (index + 1) + 1
                width: background.width + 2 * (index + 1)
                height: background.height + 2 * (index + 1) - 1
                radius: height / 2
                color: Qt.rgba(0, 0, 0, (modifier.glass ? 0.12 : 0.33) * [0.35, 0.2, 0.1][index])
            }
        }
        Rectangle {
            id: background
            objectName: "windowBackground"
            x: modifier.windowMatch ? modifier.windowMatch.offsetX : 0
            y: modifier.windowMatch ? modifier.windowMatch.offsetY : 0
            width: capsuleArea.width + (modifier.windowMatch ? modifier.windowMatch.offsetWidth : 0)
            height: capsuleArea.height + (modifier.windowMatch ? modifier.windowMatch.offsetHeight : 0)
            radius: Math.min(height / 2, modifier.windowMatch && modifier.windowMatch.active ? 20 : height / 2)
            color: modifier.glass ? (Platform.dark ? Qt.rgba(0.2, 0.2, 0.22, 0.9) : Qt.rgba(1, 1, 1, 0.9))
                                  : Colors.secondarySystemBackground
            border.width: modifier.glass ? 1 : 0
            border.color: Platform.dark ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 1, 1, 0.95)
        }
        Item {
            id: holder
            anchors.fill: parent
        }
    }
}
