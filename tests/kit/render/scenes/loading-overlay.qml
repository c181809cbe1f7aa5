import QtQuick
import Vesmara.Platform
import Brevant
import "parts"

Screen {
    title: "Settings"
    SampleList { anchors.fill: parent }
    overlayItems: LoadingOverlay {
        anchors.fill: parent
        glass: false
        headerText: "Checking for Updates"
        bodyText: "Looking up the newest browser versions."
    }
}
