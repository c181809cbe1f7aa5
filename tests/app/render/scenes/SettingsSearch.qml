import QtQuick
import Vesmara.Views
import "SettingsScene.js" as Scene

// The Settings tab searching its per-site list from the keyboard (Ctrl+F):
// "example.org" leaves one of the three sample entries; the second shot
// searches for something no site has.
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
            view.startSearch()
            view.searchBar.searchField.text = "example.org"
            return
        }
        view.searchBar.searchField.text = "nowhere.test"
    }
}
