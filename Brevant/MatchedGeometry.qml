import QtQuick
import Brevant

// Moves one part of a view between its own place and the place of the part
// with the same matchId in another view of the namespace.
//
// Parts that are drawn as they are (texts, indicators) take
// `transform: [m.scale, m.translate]` (an even scale about their centre,
// then a move of the centre); backgrounds
// whose corners must not stretch use offsetX/offsetY/offsetWidth/offsetHeight
// added to their own geometry.
QtObject {
    id: effect

    property Item target: null
    property string matchId: ""
    property int duration: 250
    property var easing

    // 0: at the other part's place; 1: at its own place.
    property real progress: 1
    property rect otherFrame: Qt.rect(0, 0, 0, 0)
    property rect ownFrame: Qt.rect(0, 0, 0, 0)
    readonly property bool active: progress < 1 || animation.running

    readonly property real remaining: 1 - progress
    readonly property real offsetX: (otherFrame.x - ownFrame.x) * remaining
    readonly property real offsetY: (otherFrame.y - ownFrame.y) * remaining
    readonly property real offsetWidth: (otherFrame.width - ownFrame.width) * remaining
    readonly property real offsetHeight: (otherFrame.height - ownFrame.height) * remaining

    // Parts drawn as they are keep their proportions: they scale evenly,
    // about their centre, by the smaller of the two size ratios (so they fit
    // the other frame), while their centre moves.
    readonly property real evenRatio: ownFrame.width > 0 && ownFrame.height > 0 && otherFrame.width > 0 && otherFrame.height > 0
                                      ? Math.min(otherFrame.width / ownFrame.width, otherFrame.height / ownFrame.height) : 1
    readonly property Scale scale: Scale {
        origin.x: effect.ownFrame.width / 2
        origin.y: effect.ownFrame.height / 2
        xScale: 1 + (effect.evenRatio - 1) * effect.remaining
        yScale: xScale
    }
    readonly property Translate translate: Translate {
        x: (effect.otherFrame.x + effect.otherFrame.width / 2 - effect.ownFrame.x - effect.ownFrame.width / 2) * effect.remaining
        y: (effect.otherFrame.y + effect.otherFrame.height / 2 - effect.ownFrame.y - effect.ownFrame.height / 2) * effect.remaining
    }

    readonly property NumberAnimation animation: NumberAnimation {
        target: effect
        property: "progress"
        duration: effect.duration
    }

    // The target's frame in scene coordinates, without this effect applied.
    function sceneFrame(item) {
        if (!item)
            return null
        const r = item.mapToItem(null, 0, 0, item.width, item.height)
        return Qt.rect(r.x, r.y, r.width, r.height)
    }

    // Starts at the other part's frame and moves to its own.
    function arriveFrom(frame) {
        if (!target || !frame)
            return false
        animation.stop()
        progress = 1
        ownFrame = sceneFrame(target)
        otherFrame = frame
        progress = 0
        animate(1)
        return true
    }

    // Leaves its own frame for the other part's frame.
    function departTo(frame) {
        if (!target || !frame)
            return false
        animation.stop()
        progress = 1
        ownFrame = sceneFrame(target)
        otherFrame = frame
        animate(0)
        return true
    }

    // Stops a move part of the way along its path (fraction 0 where it set
    // out, 1 where it ends) and keeps the part there, for a picture of the
    // move caught halfway. False, and nothing changes, when no move is under
    // way.
    function holdAt(fraction) {
        if (!animation.running)
            return false
        const from = animation.from
        const to = animation.to
        animation.stop()
        progress = from + (to - from) * fraction
        return true
    }

    // Back at its own place at once.
    function reset() {
        animation.stop()
        progress = 1
    }

    function animate(to) {
        animation.from = progress
        animation.to = to
        if (easing !== undefined)
            animation.easing = easing
        animation.start()
    }
}
