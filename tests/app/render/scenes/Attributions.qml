import QtQuick
import Vesmara.Views
import "MoreScene.js" as Scene

// The Attributions screen, pushed from the More tab: its top (the data
// sources), then scrolled to the SQLite licence.
MainTabView {
    id: root
    width: 390
    height: 844
    property int shots: 2
    property int settleMilliseconds: 800
    function step(n) {
        if (n === 0) {
            model.selectedTab = "More"
            Scene.moreStack(root).currentScreen.showAttributions()
            return
        }
        const screen = Scene.moreStack(root).currentScreen
        screen.list.positionViewAtIndex(screen.model.firstRowOf("sqlite"), ListView.Beginning)
    }
}
