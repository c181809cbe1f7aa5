import QtQuick
import Vesmara.Views
import "SettingsScene.js" as Scene

// The edit sheet for a stored entry; the second shot with
// the system's round buttons of OS version 26.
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
            view.model.editSiteSetting(1)
            view.editSiteSettingSheet.detent = 1
            return
        }
        view.editSiteSettingSheet.contentItem.standardButtons = true
    }
}
