import QtQuick
import Vesmara.Views
import "PresetsScene.js" as Presets

// The Presets tab searched for "iphone" (by user agent), in a compact and
// a wide window: the rows found, the custom section left out.
MainTabView {
    id: root
    width: 1366
    height: 860
    property int shots: 1
    property int settleMilliseconds: 700
    Component.onDestruction: {
        const view = Presets.presetsView(root)
        if (view)
            view.model.searchText = ""
    }
    function step(n) {
        const view = Presets.presetsView(root)
        view.startSearch()
        view.model.searchText = "iphone"
    }
}
