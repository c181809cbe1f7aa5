import QtQuick
import Vesmara.Views

// The set-up guide in a wide window.
MainTabView {
    width: 900
    height: 700
    property int settleMilliseconds: 700
    Component.onCompleted: model.selectedTab = "SetUp"
}
