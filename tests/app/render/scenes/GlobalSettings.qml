import QtQuick
import Vesmara.Platform
import Vesmara.Views
import "SettingsScene.js" as Scene

// The global settings screen with a preset's user agent and a viewport set
// and text on the pasteboard (so the paste button shows); the second shot
// has the preset menu open, the preset in effect marked.
MainTabView {
    id: root
    width: 390
    height: 844
    property int shots: 2
    property int settleMilliseconds: 800
    function step(n) {
        const view = Scene.settingsView(root)
        if (n === 0) {
            Pasteboard.setText("Mozilla/5.0 (Pasted)")
            view.globalModel.globalUserAgent = Scene.safariMacUserAgent
            view.globalModel.globalViewport = "desktop"
            view.navigationStack.push(view.globalSettingsScreen, { settings: view.globalModel })
            return
        }
        const global = view.navigationStack.currentScreen
        const section = global.userAgentSection
        section.presetMenu.popup(section.presetRow, 12, section.presetRow.height)
    }
}
