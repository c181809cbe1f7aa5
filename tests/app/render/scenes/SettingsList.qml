import QtQuick
import Vesmara.Views
import "SettingsScene.js" as Scene

// The Settings tab with three per-site settings; the second shot has the
// second row swiped open.
MainTabView {
    id: root
    Component.onDestruction: Scene.clear(root)
    width: 390
    height: 844
    property int shots: 2
    function step(n) {
        const view = Scene.settingsView(root)
        if (n === 0) {
            Scene.fill(view.model, Scene.sampleEntries)
            return
        }
        const row = view.siteRows.itemAt(1)
        row.open()
    }
}
