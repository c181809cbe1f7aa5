import QtQuick
import Vesmara.Views
import "SettingsScene.js" as Scene

// The new-entry editor in a wide window: a centred dialog, typed in with
// the keyboard focus in the user agent; then closing it asks first.
MainTabView {
    id: root
    Component.onDestruction: Scene.clear(root)
    width: 1100
    height: 760
    property int shots: 2
    function step(n) {
        const view = Scene.settingsView(root)
        const model = view.model
        if (n === 0) {
            Scene.fill(model, Scene.sampleEntries)
            model.newSiteSetting.domain = "shop.example.com"
            model.newSiteSetting.userAgent = Scene.sampleEntries[2].userAgent
            model.newSiteSetting.viewport = "tablet"
            model.isShowingNewSiteSettingView = true
            return
        }
        view.newSiteSettingSheet.requestDismiss()
    }
}
