import QtQuick
import Vesmara.Views
import "PresetsScene.js" as Scene

// The detail of a built-in preset with two references; the second shot a
// custom preset without viewport and with a bare word as its reference.
MainTabView {
    id: root
    width: 390
    height: 844
    property int shots: 2
    property var hidden: []
    Component { id: editor; PresetEditorModel { services: appServices } }
    Component.onDestruction: {
        Scene.stack(root).popToRoot()
        Scene.restore(Scene.presetsView(root), hidden)
    }
    function step(n) {
        const stack = Scene.stack(root) || (Scene.presetsView(root), Scene.stack(root))
        stack.popToRoot()
        const view = Scene.presetsView(root)
        if (n === 0) {
            hidden = Scene.hiddenNames(view)
            view.openDetail(view.builtInRows.itemAt(1).presetId)
            return
        }
        Scene.addCustom(view, editor, [{ name: "Plain", imageName: "Xbox", viewport: "", source: "reference",
                                         userAgent: "Plain/1.0 (compatible; %OS_MAJOR%.%OS_MINOR%)" }])
        view.openDetail(view.customRows.itemAt(0).presetId)
    }
}
