import QtQuick
import Vesmara.Views
import "SettingsScene.js" as Scene

// The Settings tab used from the keyboard: a row with the focus ring, then
// a row deleted with the offer to undo it.
MainTabView {
    id: root
    Component.onDestruction: {
        const view = Scene.settingsView(root)
        view.globalModel.globalUserAgent = ""
        view.globalModel.globalViewport = ""
        Scene.clear(root)
    }
    width: 390
    height: 844
    property int shots: 2
    function step(n) {
        const view = Scene.settingsView(root)
        if (n === 0) {
            Scene.fill(view.model, Scene.sampleEntries)
            view.globalModel.globalUserAgent = Scene.sampleEntries[0].userAgent
            view.globalModel.globalViewport = "mobile"
            view.siteRows.itemAt(1).forceActiveFocus(Qt.TabFocusReason)
            return
        }
        view.model.deleteSiteSetting("news.example.org")
    }
}
