import QtQuick
import Vesmara.Views
import "SettingsScene.js" as Scene

// The one-time notice after a change replaced a per-site list that could
// not be read, naming the file its text was kept in.
MainTabView {
    id: root
    Component.onDestruction: Scene.clear(root)
    width: 390
    height: 844
    property int settleMilliseconds: 600
    function step(n) {
        const view = Scene.settingsView(root)
        const model = view.model
        Scene.fill(model, [Scene.sampleEntries[0]])
        model.keptCopy = "/home/alex/.config/group.org.vesmara.Vesmara/SiteSettings.unreadable-20261216T051200Z.json"
    }
}
