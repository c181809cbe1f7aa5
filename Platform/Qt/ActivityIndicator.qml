import QtQuick
import Vesmara.Platform

// The platform's indeterminate spinner: eight spokes fading around a circle,
// stepping round while running.
Item {
    id: indicator
    property bool running: true
    property color color: Colors.secondaryLabel
    property real size: 20

    implicitWidth: size
    implicitHeight: size

    Item {
        id: wheel
        anchors.fill: parent
        Repeater {
            model: 8
            Rectangle {
                required property int index
                x: (wheel.width - width) / 2
                y: 0
                width: Math.max(2, wheel.width * 0.09)
                height: wheel.height * 0.28
                radius: width / 2
                color: indicator.color
                opacity: 0.25 + 0.75 * (index / 7)
                transform: Rotation {
                    origin.x: width / 2
                    origin.y: wheel.height / 2
                    angle: index * 45
                }
            }
        }
        RotationAnimator on rotation {
            running: indicator.running && indicator.visible
            from: 0; to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}
