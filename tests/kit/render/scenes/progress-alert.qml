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
        onTriggered: {
            alert.isModal = false
            // The parts set off from calls the switch has just queued; this
            // one runs after them.
            Qt.callLater(screen.freeze)
        }
    }
    function freeze() {
        // Every moving part a fifth of the way along, whatever the timing of
        // this run.
        for (const view of [alert.overlay, alert.pill])
            for (let i = 0; i < view.matches.length; ++i)
                if (!view.matches[i].holdAt(0.2))
                    console.warn("no hand-over under way for", view.matches[i].matchId)
    }
}
