import QtQuick
import Vesmara.Views

// The More tab with three pending preset updates (two Chrome presets and an
// Edge preset), found by the start-up check.
MainTabView {
    width: 390
    height: 844
    property int settleMilliseconds: 1200
    Component.onCompleted: renderSources.mode = "updates"
    function step(n) { model.selectedTab = "More" }
}
