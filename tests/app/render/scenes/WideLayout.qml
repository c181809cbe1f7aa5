import QtQuick
import Vesmara.Views
import "SettingsScene.js" as Scene
import "PresetsScene.js" as Presets

// A wide window (1920 by 1080): the large title in line with the centred
// cards, the tab bar's items together in the middle. The Settings tab with
// three sites (two with a viewport) and a preset's user agent in force,
// whose name the global row shows; then the Presets tab.
MainTabView {
    id: root
    width: 1920
    height: 1080
    property int shots: 2
    property int settleMilliseconds: 700
    Component.onDestruction: {
        const view = Scene.settingsView(root)
        if (view)
            view.globalModel.globalUserAgent = ""
        Scene.clear(root)
    }
    function step(n) {
        if (n === 0) {
            const view = Scene.settingsView(root)
            Scene.fill(view.model, Scene.sampleEntries)
            view.globalModel.globalUserAgent = Scene.safariMacUserAgent
            view.globalModel.globalViewport = "desktop"
            return
        }
        Presets.presetsView(root)
    }
}
