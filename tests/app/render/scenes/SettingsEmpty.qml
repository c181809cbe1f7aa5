import QtQuick
import Vesmara.Views
import "SettingsScene.js" as Scene

// The Settings tab with no per-site settings: the empty placeholder.
MainTabView {
    id: root
    width: 390
    height: 844
    function step(n) { Scene.fill(Scene.settingsView(root).model, []) }
}
