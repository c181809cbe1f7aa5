import QtQuick
import Vesmara.Views
import "SettingsScene.js" as Scene

// The Settings tab with its per-site list sorted by domain (added in
// another order), the order control focused.
MainTabView {
    id: root
    Component.onDestruction: Scene.clear(root)
    width: 390
    height: 844
    function step(n) {
        const view = Scene.settingsView(root)
        Scene.fill(view.model, [Scene.sampleEntries[1], Scene.sampleEntries[2], Scene.sampleEntries[0],
                                { domain: "Archive.example.com", viewport: "tablet",
                                  userAgent: Scene.sampleEntries[2].userAgent }])
        view.model.siteOrder = "domain"
        view.searchBar.orderControl.forceActiveFocus(Qt.TabFocusReason)
    }
}
