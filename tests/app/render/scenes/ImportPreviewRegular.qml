import QtQuick
import Vesmara.Views
import "SettingsScene.js" as Scene
import "MoreScene.js" as More

// The import preview in a wide window, where the sheet is a centred
// dialog: the same file as ImportPreview, merged.
MainTabView {
    id: root
    Component.onDestruction: {
        const screen = More.moreScreen(root)
        if (screen)
            screen.transferActions.model.cancel()
        Scene.clear(root)
    }
    width: 1024
    height: 768
    property int settleMilliseconds: 1000
    function step(n) {
        Scene.fill(Scene.settingsView(root).model, Scene.sampleEntries)
        model.selectedTab = "More"
        opening.start()
    }
    Timer {
        id: opening
        interval: 150
        onTriggered: More.moreScreen(root).transferActions.model.prepareImport(More.sampleFile)
    }
}
