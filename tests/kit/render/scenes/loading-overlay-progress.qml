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
        headerText: "Applying Updates"
        progress: 0.5
    }
}
