import QtQuick
import Vesmara.Views
import "PresetsScene.js" as Scene

// The refusal alert over the new-preset sheet: the name is a built-in
// preset's.
MainTabView {
    id: root
    width: 390
    height: 844
    property int settleMilliseconds: 800
    function step(n) {
        const view = Scene.presetsView(root)
        view.model.isShowingNewPreset = true
        const editor = view.newPresetSheet.contentItem
        editor.model.name = "Safari (iOS)"
        editor.model.userAgent = "Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X) Mobile/15E148"
        editor.model.save()
    }
}
