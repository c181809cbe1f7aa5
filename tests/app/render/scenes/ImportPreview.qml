import QtQuick
import Vesmara.Views
import "SettingsScene.js" as Scene
import "MoreScene.js" as More

// The import preview over a short per-site list: a file from another
// machine that changes one site, adds two, and brings a global setting and
// a preset; merged, then replacing (the sites it leaves out removed).
MainTabView {
    id: root
    Component.onDestruction: {
        const screen = More.moreScreen(root)
        if (screen)
            screen.transferActions.model.cancel()
        Scene.clear(root)
    }
    width: 390
    height: 844
    property int shots: 2
    property int settleMilliseconds: 1000
    function step(n) {
        if (n === 0) {
            Scene.fill(Scene.settingsView(root).model, Scene.sampleEntries)
            model.selectedTab = "More"
            opening.start()
            return
        }
        More.moreScreen(root).transferActions.model.mode = "replace"
    }
    Timer {
        id: opening
        interval: 150
        onTriggered: More.moreScreen(root).transferActions.model.prepareImport(More.sampleFile)
    }
}
