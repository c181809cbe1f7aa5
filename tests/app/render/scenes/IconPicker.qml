import QtQuick
import Vesmara.Views
import "PresetsScene.js" as Scene

// The icon picker over the new-preset editor, "Edgeium" the preset's icon;
// the second shot after the arrows moved to the plain globe (marked, with
// the focus ring).
MainTabView {
    id: root
    width: 390
    height: 844
    property int shots: 2
    function step(n) {
        const view = Scene.presetsView(root)
        if (n === 0) {
            view.model.isShowingNewPreset = true
            Qt.callLater(() => {
                const editor = view.newPresetSheet.contentItem
                editor.model.imageName = "Edgeium"
                editor.model.isShowingIconPicker = true
            })
            return
        }
        const picker = view.newPresetSheet.contentItem.iconPickerSheet.contentItem
        picker.moveTo(13)
    }
}
