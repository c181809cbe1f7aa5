import QtQuick
import QtQuick.Window
import Vesmara.Platform

// A divider line exactly one device pixel thick at every scale, on the
// device-pixel grid. Half a point falls between the pixel rows at scale 1
// and vanishes or shows by position; a line that starts between two rows is
// drawn over both, at half strength or doubled. So the line is one device
// pixel thick, drawn without antialiasing, and moved (by less than a pixel)
// onto the nearest whole pixel row wherever the layout or the scrolling of
// its list puts it. (The scene graph's software renderer draws nothing
// thinner than a point: there the line is one point thick.)
//
//   Hairline { width: parent.width }                    // horizontal
//   Hairline { vertical: true; height: parent.height }  // vertical
Rectangle {
    id: line

    property bool vertical: false
    readonly property real devicePixelRatio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    // One device pixel in the item's own units.
    readonly property real thickness: 1 / devicePixelRatio
    // How far the line's place is off the pixel grid (undone by its transform).
    property real offGrid: 0

    // The lists the line scrolls with, the nearest and the outermost (a
    // list inside a list), whose movement and layout re-snap it.
    readonly property var scrollers: {
        const found = []
        for (let p = parent; p; p = p.parent)
            if (p.maximumFlickVelocity !== undefined && p.flickableDirection !== undefined)
                found.push(p)
        return found
    }
    readonly property Item scroller: scrollers.length > 0 ? scrollers[0] : null
    readonly property Item outerScroller: scrollers.length > 1 ? scrollers[scrollers.length - 1] : null

    function snap() {
        if (!parent || !Window.window) {
            offGrid = 0
            return
        }
        const place = parent.mapToItem(null, x, y)
        const device = (vertical ? place.x : place.y) * devicePixelRatio
        offGrid = (device - Math.round(device)) / devicePixelRatio
    }
    // Moves of the line itself or of its list snap at once; layout changes
    // around it snap again once the layout has settled.
    function snapAfterLayout() {
        snap()
        Qt.callLater(snap)
    }

    implicitWidth: vertical ? thickness : 0
    implicitHeight: vertical ? 0 : thickness
    width: vertical ? thickness : implicitWidth
    height: vertical ? implicitHeight : thickness
    antialiasing: false
    color: Colors.separator
    transform: Translate {
        x: line.vertical ? -line.offGrid : 0
        y: line.vertical ? 0 : -line.offGrid
    }

    onXChanged: snapAfterLayout()
    onYChanged: snapAfterLayout()
    onParentChanged: snapAfterLayout()
    onDevicePixelRatioChanged: snapAfterLayout()
    Window.onWindowChanged: snapAfterLayout()
    Component.onCompleted: snapAfterLayout()
    Connections {
        target: line.scroller
        function onContentYChanged() { line.snap() }
        function onContentXChanged() { line.snap() }
        function onContentHeightChanged() { line.snapAfterLayout() }
        function onHeightChanged() { line.snapAfterLayout() }
        function onYChanged() { line.snapAfterLayout() }
    }
    Connections {
        target: line.outerScroller
        function onContentYChanged() { line.snap() }
        function onContentXChanged() { line.snap() }
        function onContentHeightChanged() { line.snapAfterLayout() }
    }
    Connections {
        target: line.Window.window
        function onWidthChanged() { line.snapAfterLayout() }
        function onHeightChanged() { line.snapAfterLayout() }
    }
}
