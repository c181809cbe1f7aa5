import QtQuick
import Vesmara.Platform
import Brevant
import "parts"

Screen {
    title: "Custom"
    height: 520
    HintOverlay {
        anchors.centerIn: parent
        image: "star.slash"
        text: "No custom presets yet. Tap + to write your own user agent."
    }
}
