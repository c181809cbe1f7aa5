import QtQuick
import Vesmara.Views

// Every tab at phone size.
MainTabView {
    width: 400
    height: 860
    property int shots: 4
    property int settleMilliseconds: 700
    function step(n) { model.selectedTab = ["Settings", "SetUp", "Presets", "More"][n] }
}
