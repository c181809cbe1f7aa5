import QtQuick
import QtQuick.Window
import Vesmara.Platform
import Vesmara.Views

// The app's one window: phone-sized at first, freely resizable.
Window {
    id: window
    width: 400
    height: 860
    minimumWidth: 320
    minimumHeight: 480
    visible: true
    title: "Vesmara"
    color: Colors.groupedBackground

    MainTabView {
        anchors.fill: parent
        focus: true
    }
}
