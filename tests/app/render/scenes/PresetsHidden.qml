import QtQuick
import Vesmara.Views
import "PresetsScene.js" as Scene

// The hidden tab with the presets a first start hides, one row swiped
// open; then with nothing hidden (its placeholder).
MainTabView {
    id: root
    width: 390
    height: 844
    property int shots: 2
    property var hidden: []
    Component.onDestruction: Scene.restore(Scene.presetsView(root), hidden)
    function step(n) {
        const view = Scene.presetsView(root)
        if (n === 0) {
            hidden = Scene.hiddenNames(view)
            view.model.selectedTab = "hidden"
            view.hiddenRows.itemAt(1).open()
            return
        }
        while (view.model.hiddenPresets.count > 0)
            view.model.unhide(0)
    }
}
