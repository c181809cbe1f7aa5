import QtQuick
import Vesmara.Platform
import Brevant
import "parts"

// A progress alert switched from the overlay to the pill while shown,
// caught halfway through the hand-over.
Screen {
    id: screen
    title: "Settings"
    settleMilliseconds: 900
    overlayItems: ProgressAlertModifier {
        id: alert
        anchors.fill: parent
        isShowing: true
        isModal: true
        headerText: "Checking for Updates"
        bodyText: "Looking up the newest browser versions."
        SampleList { anchors.fill: parent; anchors.topMargin: 100 }
    }
    Timer {
        running: true
        interval: 500
        onTriggered: alert.isModal = false
    }
    Timer {
        running: true
        interval: 500 + Kit.overlayDuration / 8
        onTriggered: screen.freeze()
    }
    function freeze() {
        // Stop every moving part where it is, for the picture.
        for (const view of [alert.overlay, alert.pill])
            for (let i = 0; i < view.matches.length; ++i)
                view.matches[i].animation.pause()
    }
}
