import QtQuick
import Vesmara.Views
import "SettingsScene.js" as Scene

// The Settings tab in a wide (regular) window, with a row's context menu
// open.
MainTabView {
    id: root
    Component.onDestruction: Scene.clear(root)
    width: 900
    height: 700
    property int settleMilliseconds: 700
    function step(n) {
        const view = Scene.settingsView(root)
        Scene.fill(view.model, Scene.sampleEntries)
        const row = view.siteRows.itemAt(0)
        row.contextMenu.popup(row, row.width - 260, row.height / 2)
    }
}
