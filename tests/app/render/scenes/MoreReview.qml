import QtQuick
import Vesmara.Views

// The More tab reviewing three pending updates: each row shows the user
// agent now and after the update, the changed parts marked, and which
// settings follow it (the global user agent and two site entries use the
// presets' user agents).
MainTabView {
    width: 390
    height: 844
    property int settleMilliseconds: 1200
    Component.onCompleted: renderSources.mode = "review"
    function step(n) { model.selectedTab = "More" }
}
