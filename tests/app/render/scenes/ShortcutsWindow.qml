import QtQuick
import Vesmara.Views

// The shortcuts window (F1) over a wide window: every shortcut by section,
// each with its keys.
MainTabView {
    id: root
    width: 1366
    height: 900
    property int settleMilliseconds: 900
    Component.onCompleted: root.showShortcuts()
}
