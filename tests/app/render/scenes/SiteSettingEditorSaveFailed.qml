import QtQuick
import Vesmara.Views
import "SettingsScene.js" as Scene

// The save-error alert over the new-entry sheet: the store did not take
// the entry, so the sheet stays open and says why.
MainTabView {
    id: root
    Component.onDestruction: Scene.clear(root)
    width: 390
    height: 844
    property int settleMilliseconds: 800
    function step(n) {
        const view = Scene.settingsView(root)
        const model = view.model
        Scene.fill(model, Scene.sampleEntries)
        model.isShowingNewSiteSettingView = true
        model.newSiteSetting.domain = "shop.example"
        model.newSiteSetting.userAgent = "Mozilla/5.0 (Linux; Android 15) Mobile"
        view.newSiteSettingSheet.contentItem.model.saveError = "database is locked"
    }
}
