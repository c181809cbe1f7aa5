import QtQuick
import Vesmara.Views
import "SettingsScene.js" as Scene

// The new-entry sheet with "The browser's own" on: the user agent and
// viewport set aside; then the list with such an entry.
MainTabView {
    id: root
    Component.onDestruction: Scene.clear(root)
    width: 390
    height: 844
    property int shots: 2
    function step(n) {
        const view = Scene.settingsView(root)
        if (n === 0) {
            view.model.newSiteSetting.domain = "bank.example"
            view.model.newSiteSetting.own = true
            view.model.isShowingNewSiteSettingView = true
            view.newSiteSettingSheet.detent = 1
            return
        }
        view.model.newSiteSetting.save()
        view.model.isShowingNewSiteSettingView = false
    }
}
