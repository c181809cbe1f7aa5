import QtQuick
import Vesmara.Views
import "MoreScene.js" as Scene

// The Attributions screen, pushed from the More tab: its top (the data
// sources), then scrolled to the libraries (each with its licence's name
// and its homepage), then the full licence text of SQLite.
MainTabView {
    id: root
    width: 390
    height: 844
    property int shots: 3
    property int settleMilliseconds: 800
    function step(n) {
        if (n === 0) {
            model.selectedTab = "More"
            Scene.moreStack(root).currentScreen.showAttributions()
            return
        }
        const screen = Scene.moreStack(root).currentScreen
        if (n === 1) {
            const section = screen.libraryRows.itemAt(0)
            screen.list.contentY = section.mapToItem(screen.list.contentItem, 0, 0).y - 60
            return
        }
        screen.showLicenseText("sqlite")
    }
}
