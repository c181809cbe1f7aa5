import QtQuick
import Vesmara.Views
import "SettingsScene.js" as Scene
import "MoreScene.js" as More

// The import preview of a file with a site that keeps the browser's own
// identity and the settings of two Firefox containers, merged.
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
    property int settleMilliseconds: 1000
    function step(n) {
        Scene.fill(Scene.settingsView(root).model, Scene.sampleEntries)
        model.selectedTab = "More"
        opening.start()
    }
    Timer {
        id: opening
        interval: 150
        onTriggered: More.moreScreen(root).transferActions.model.prepareImport(More.containersFile)
    }
}
