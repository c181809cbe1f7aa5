import QtQuick
import QtQuick.Window
import Vesmara.Platform
import Vesmara.Views

// The app's one window: phone-sized by preference, freely resizable. The
// program's main fits it to the screen (or puts it where it was last) and
// then shows it (see WindowPlacement).
Window {
    id: window
    width: 400
    height: 860
    minimumWidth: 320
    minimumHeight: 480
    visible: false
    title: "Vesmara"
    color: Colors.groupedBackground

    MainTabView {
        anchors.fill: parent
        focus: true
    }
}
