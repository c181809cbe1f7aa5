import QtQuick
import Vesmara.Platform
import Brevant
import "parts"

// The newer (26 and later) glass card, with only the spinner.
Screen {
    title: "Settings"
    SampleList { anchors.fill: parent }
    overlayItems: LoadingOverlay {
        anchors.fill: parent
        glass: true
    }
}
