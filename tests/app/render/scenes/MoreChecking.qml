import QtQuick
import Vesmara.Views

// The More tab during a version check: the loading pill at the top, the
// check button dimmed until the check ends.
MainTabView {
    width: 390
    height: 844
    property int settleMilliseconds: 900
    Component.onCompleted: renderSources.mode = "slow"
    function step(n) { model.selectedTab = "More" }
}
