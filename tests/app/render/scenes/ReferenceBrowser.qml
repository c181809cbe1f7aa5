import QtQuick
import Vesmara.Views
import "PresetsScene.js" as Scene

// The in-app browser sheet over a preset's detail, showing a page served
// on the loopback address.
MainTabView {
    id: root
    width: 390
    height: 844
    property int settleMilliseconds: 4000
    function step(n) {
        const view = Scene.presetsView(root)
        const stack = Scene.stack(root)
        view.openDetail(view.builtInRows.itemAt(1).presetId)
        stack.currentScreen.model.safariURL = renderPageUrl
    }
}
