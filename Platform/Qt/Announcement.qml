import QtQuick

// Tells assistive technology of a change that has no control of its own
// (a check that ended, a result): `say(message)` puts an alert with that
// text into the accessibility tree, where a screen reader reads it as it
// appears, and takes it out again after `duration` milliseconds. Draws
// nothing.
Item {
    id: announcement

    property int duration: 5000
    readonly property string text: holder.message

    function say(message) {
        clear()
        if (message.length === 0)
            return
        holder.message = message
        // Into the tree first, then shown: its appearance is what is read.
        holder.Accessible.ignored = false
        holder.visible = true
        timer.restart()
    }
    function clear() {
        timer.stop()
        holder.visible = false
        holder.Accessible.ignored = true
        holder.message = ""
    }

    width: 0
    height: 0

    Item {
        id: holder
        property string message: ""
        visible: false
        // Sized like the item it is placed in, so it counts as on screen.
        width: announcement.parent ? announcement.parent.width : 1
        height: 1
        Accessible.role: Accessible.AlertMessage
        Accessible.name: message
        Accessible.ignored: true
    }
    Timer {
        id: timer
        interval: announcement.duration
        onTriggered: announcement.clear()
    }
}
