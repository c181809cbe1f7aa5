import QtQuick
import Vesmara.Platform
import Brevant
import "parts"

Screen {
    title: "Settings"
    height: 520
    SampleList { anchors.fill: parent }
    overlayItems: LoadingPill {
        anchors.fill: parent
        glass: false
        headerText: "Checking for Updates"
        bodyText: "3 sources"
    }
}
