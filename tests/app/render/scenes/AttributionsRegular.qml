import QtQuick
import Vesmara.Views
import "MoreScene.js" as Scene

// The Attributions screen in a wide window: a readable column, centred;
// then the full licence text of ICU there.
MainTabView {
    id: root
    width: 1280
    height: 800
    property int shots: 2
    property int settleMilliseconds: 800
    function step(n) {
        if (n === 0) {
            model.selectedTab = "More"
            Scene.moreStack(root).currentScreen.showAttributions()
            return
        }
        Scene.moreStack(root).currentScreen.showLicenseText("icu")
    }
}
