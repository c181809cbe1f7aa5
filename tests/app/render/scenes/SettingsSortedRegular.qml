import QtQuick
import Vesmara.Views
import "SettingsScene.js" as Scene

// The Settings tab in a wide (regular) window, its per-site list searched
// by user agent ("Firefox": two of the four) and sorted by domain.
MainTabView {
    id: root
    Component.onDestruction: Scene.clear(root)
    width: 900
    height: 700
    function step(n) {
        const view = Scene.settingsView(root)
        Scene.fill(view.model, [Scene.sampleEntries[1], Scene.sampleEntries[2], Scene.sampleEntries[0],
                                { domain: "Archive.example.com", viewport: "tablet",
                                  userAgent: Scene.sampleEntries[2].userAgent }])
        view.model.siteOrder = "domain"
        view.startSearch()
        view.searchBar.searchField.text = "Firefox"
    }
}
