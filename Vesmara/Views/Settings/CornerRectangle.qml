import QtQuick

// A filled rectangle whose corners are rounded one by one: rows at the top
// or the bottom of a rounded section card fill their part of the card
// without cutting across its round corners.
Item {
    id: shape

    property color color: "transparent"
    property real radius: 0
    property bool roundTopLeft: false
    property bool roundTopRight: false
    property bool roundBottomLeft: false
    property bool roundBottomRight: false

    readonly property real cornerSize: Math.min(radius, width / 2, height / 2)

    Rectangle {
        anchors.fill: parent
        color: shape.color
        radius: shape.cornerSize
    }
    // Squares over the corners that stay square.
    Rectangle {
        visible: !shape.roundTopLeft && shape.cornerSize > 0
        width: shape.cornerSize; height: shape.cornerSize
        color: shape.color
    }
    Rectangle {
        visible: !shape.roundTopRight && shape.cornerSize > 0
        x: shape.width - width
        width: shape.cornerSize; height: shape.cornerSize
        color: shape.color
    }
    Rectangle {
        visible: !shape.roundBottomLeft && shape.cornerSize > 0
        y: shape.height - height
        width: shape.cornerSize; height: shape.cornerSize
        color: shape.color
    }
    Rectangle {
        visible: !shape.roundBottomRight && shape.cornerSize > 0
        x: shape.width - width
        y: shape.height - height
        width: shape.cornerSize; height: shape.cornerSize
        color: shape.color
    }
}
