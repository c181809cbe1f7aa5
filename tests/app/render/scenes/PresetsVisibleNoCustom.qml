import QtQuick
import Vesmara.Views
import "PresetsScene.js" as Scene

// The visible tab of a first start: the default-visible built-in presets
// and the custom section's placeholder, scrolled to show it.
MainTabView {
    id: root
    width: 390
    height: 844
    function step(n) {
        const view = Scene.presetsView(root)
        for (let i = 0; i < view.children.length; ++i)
            if (view.children[i].objectName === "presetsList") {
                const list = view.children[i]
                list.contentY = Math.max(0, list.contentHeight - list.height)
            }
    }
}
