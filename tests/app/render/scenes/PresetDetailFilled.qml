import QtQuick
import Vesmara.Views
import "PresetsScene.js" as Scene

// The detail of "Safari (iOS)", whose user agent holds placeholders: as the
// browser receives it (filled in for 18.5), then as written.
MainTabView {
    id: root
    width: 390
    height: 844
    property int shots: 2
    function step(n) {
        const view = Scene.presetsView(root)
        const stack = Scene.stack(root)
        if (n === 0) {
            for (let i = 0; i < view.builtInRows.count; ++i)
                if (view.builtInRows.itemAt(i).name === "Safari (iOS)")
                    view.openDetail(view.builtInRows.itemAt(i).presetId)
            return
        }
        stack.currentScreen.model.showsUserAgentAsWritten = true
    }
}
