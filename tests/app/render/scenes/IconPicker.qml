import QtQuick
import Vesmara.Views
import "PresetsScene.js" as Scene

// The icon picker over the new-preset editor, "Edgeium" selected.
MainTabView {
    id: root
    width: 390
    height: 844
    function step(n) {
        const view = Scene.presetsView(root)
        view.model.isShowingNewPreset = true
        Qt.callLater(() => {
            const editor = view.newPresetSheet.contentItem
            editor.model.imageName = "Edgeium"
            editor.model.isShowingIconPicker = true
        })
    }
}
