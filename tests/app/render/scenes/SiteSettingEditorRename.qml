import QtQuick
import Vesmara.Views
import "SettingsScene.js" as Scene

// The edit sheet with the domain being changed: the focus in the domain
// field and the line under it saying what the new text matches; then the
// duplicate alert for a domain naming another entry's site, nothing saved.
MainTabView {
    id: root
    Component.onDestruction: Scene.clear(root)
    width: 390
    height: 844
    property int shots: 2
    property int settleMilliseconds: 800
    function step(n) {
        const view = Scene.settingsView(root)
        const sheet = view.editSiteSettingSheet
        if (n === 0) {
            Scene.fill(view.model, Scene.sampleEntries)
            view.model.editSiteSetting(1)
            sheet.detent = 1
            view.model.editingSiteSetting.domain = "news.example.com"
            Qt.callLater(() => sheet.contentItem.domainField.forceActiveFocus(Qt.TabFocusReason))
            return
        }
        view.model.editingSiteSetting.domain = "https://Example.com/shop"
        sheet.contentItem.model.save()
    }
}
