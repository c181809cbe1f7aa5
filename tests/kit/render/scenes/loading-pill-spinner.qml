import QtQuick
import Vesmara.Platform
import Brevant
import "parts"

// A pill without texts shows only its spinner.
Screen {
    title: "Settings"
    height: 360
    SampleList { anchors.fill: parent }
    overlayItems: LoadingPill {
        anchors.fill: parent
        glass: false
    }
}
