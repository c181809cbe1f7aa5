import QtQuick
import Vesmara.Views
import "PresetsScene.js" as Scene

// The in-app browser as a dialog in a wide window: its bar with Back, the
// address and "Open in Web Browser" in words.
MainTabView {
    id: root
    width: 1280
    height: 800
    property int settleMilliseconds: 4000
    function step(n) {
        const view = Scene.presetsView(root)
        const stack = Scene.stack(root)
        view.openDetail(view.builtInRows.itemAt(1).presetId)
        stack.currentScreen.model.safariURL = renderPageUrl
    }
}
