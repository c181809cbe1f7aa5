import QtQuick
import Vesmara.Views
import "SettingsScene.js" as Scene

// The new-entry sheet: empty at medium height, then typed in at large
// height (a pasted address, with the host it matches under the field), then
// with a domain that matches no site.
MainTabView {
    id: root
    Component.onDestruction: Scene.clear(root)
    width: 390
    height: 844
    property int shots: 3
    function step(n) {
        const view = Scene.settingsView(root)
        const model = view.model
        if (n === 0) {
            Scene.fill(model, Scene.sampleEntries.slice(0, 1))
            model.newSiteSetting.domain = ""
            model.newSiteSetting.userAgent = ""
            model.newSiteSetting.viewport = ""
            model.isShowingNewSiteSettingView = true
            return
        }
        if (n === 2) {
            model.newSiteSetting.domain = "https://"
            return
        }
        model.newSiteSetting.domain = "https://Shop.Example.com/path"
        model.newSiteSetting.userAgent = Scene.sampleEntries[2].userAgent
        model.newSiteSetting.viewport = "tablet"
        view.newSiteSettingSheet.detent = 1
    }
}
