import QtQuick
import Vesmara.Views

// The More tab with nothing pending: every version source failed in the
// start-up check, and the line under the list names them.
MainTabView {
    width: 390
    height: 844
    property int settleMilliseconds: 900
    function step(n) { model.selectedTab = "More" }
}
