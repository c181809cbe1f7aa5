import QtQuick
import Vesmara.Views
import "MoreScene.js" as Scene

// The More tab after a check in which every version source failed, with the
// updates the check before it found kept below the failure: the start-up
// check finds them, then (second picture) the sources go down and the
// check is made again.
MainTabView {
    id: tabs
    width: 390
    height: 844
    property int settleMilliseconds: 1500
    property int shots: 2
    Component.onCompleted: renderSources.mode = "updates"
    function step(n) {
        model.selectedTab = "More"
        if (n === 1) {
            renderSources.mode = "failing"
            Scene.moreStack(tabs).currentScreen.model.checkForUpdates()
        }
    }
}
