import QtQuick
import Vesmara.Platform
import Brevant
import "parts"

// The newer glass pill, with the 64-point top padding it takes on tablets.
Screen {
    title: "Settings"
    height: 520
    SampleList { anchors.fill: parent }
    overlayItems: LoadingPill {
        anchors.fill: parent
        glass: true
        isTablet: true
        headerText: "Syncing"
        bodyText: "Presets"
    }
}
