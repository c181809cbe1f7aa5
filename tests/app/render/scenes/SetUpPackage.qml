import QtQuick
import Vesmara.Views

// The Set Up tab after a package install: Chromium's extension has reached
// Vesmara, Firefox's not yet (its one step is left), Google Chrome is not
// installed. No register link and no developer's steps.
MainTabView {
    id: root
    width: 390
    height: 844
    property int settleMilliseconds: 700
    Component.onCompleted: {
        renderBrowsers.installed = ["Chromium", "Firefox"]
        renderBrowsers.inPlace = ["Chromium", "Chrome", "Firefox"]
        renderBrowsers.connected = ["Chromium"]
        model.selectedTab = "SetUp"
    }
}
