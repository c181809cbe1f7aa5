import QtQuick
import Vesmara.Views
import "SettingsScene.js" as Scene

// The Settings tab's section of Firefox's containers with three entries
// (scrolled to it), then the sheet of one; the scene after it finds the
// section empty again ("Containers are a Firefox feature").
MainTabView {
    id: root
    Component.onDestruction: {
        const view = Scene.settingsView(root)
        if (view)
            for (const name of ["Work", "Banking", "Shopping"])
                view.containersSection.model.remove(0)
        Scene.clear(root)
    }
    width: 390
    height: 844
    property int shots: 2
    function step(n) {
        const view = Scene.settingsView(root)
        const containers = view.containersSection.model
        if (n === 0) {
            Scene.fill(view.model, Scene.sampleEntries.slice(0, 1))
            containers.put("Work", Scene.sampleEntries[0].userAgent, "mobile", false, "blue")
            containers.put("Banking", "", "", true, "green")
            containers.put("Shopping", Scene.safariMacUserAgent, "", false, "orange")
            const list = view.containersSection.list
            list.contentY = Math.max(0, list.contentHeight - list.height)
            return
        }
        containers.edit(0)
    }
}
