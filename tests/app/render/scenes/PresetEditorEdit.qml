import QtQuick
import Vesmara.Views
import "PresetsScene.js" as Scene

// The editor of a built-in preset opened from its detail: its references
// instead of the source field; the second shot scrolled to them.
MainTabView {
    id: root
    width: 390
    height: 844
    property int shots: 2
    function step(n) {
        const view = Scene.presetsView(root)
        const stack = Scene.stack(root)
        if (n === 0) {
            view.openDetail(view.builtInRows.itemAt(3).presetId)
            stack.currentScreen.model.isShowingEditor = true
            return
        }
        const editor = stack.currentScreen.editorSheet.contentItem
        for (let i = 0; i < editor.children.length; ++i)
            if (editor.children[i].objectName === "editorList") {
                const list = editor.children[i]
                list.contentY = Math.max(0, list.contentHeight - list.height)
            }
    }
}
