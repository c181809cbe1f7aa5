import QtQuick
import Vesmara.Views
import "PresetsScene.js" as Scene

// The visible tab with built-in and custom presets; the second shot has a
// custom row swiped open, the third a built-in row's context menu.
MainTabView {
    id: root
    width: 390
    height: 844
    property int shots: 3
    property var hidden: []
    Component { id: editor; PresetEditorModel { services: appServices } }
    Component.onDestruction: Scene.restore(Scene.presetsView(root), hidden)
    function step(n) {
        const view = Scene.presetsView(root)
        if (n === 0) {
            hidden = Scene.hiddenNames(view)
            Scene.addCustom(view, editor, Scene.sampleCustom)
            // The custom section in sight, with some built-in rows above it.
            const list = view.children.length ? findList(view) : null
            if (list)
                list.contentY = Math.max(0, list.contentHeight - list.height)
            return
        }
        if (n === 1) {
            view.customRows.itemAt(0).open()
            return
        }
        view.customRows.itemAt(0).close()
        const row = view.builtInRows.itemAt(view.builtInRows.count - 1)
        view.contextMenu.openFor(row, { list: "builtIn", id: "" }, "hide", true, 60, row.height / 2)
    }
    function findList(item) {
        for (let i = 0; i < item.children.length; ++i)
            if (item.children[i].objectName === "presetsList")
                return item.children[i]
        return null
    }
}
