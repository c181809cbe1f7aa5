import QtQuick
import Vesmara.Views
import "PresetsScene.js" as Scene

// The new-preset sheet: empty (confirm disabled), then filled in; the
// third shot with the system's round buttons of OS version 26.
MainTabView {
    id: root
    width: 390
    height: 844
    property int shots: 3
    function step(n) {
        const view = Scene.presetsView(root)
        if (n === 0) {
            view.model.isShowingNewPreset = true
            return
        }
        const editor = view.newPresetSheet.contentItem
        if (n === 1) {
            editor.model.name = "Office Kiosk"
            editor.model.imageName = "Chrome"
            editor.model.userAgent = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/144.0.0.0 Safari/537.36"
            editor.model.viewport = "desktop"
            editor.model.source = "https://example.com/kiosk"
            return
        }
        editor.standardButtons = true
    }
}
