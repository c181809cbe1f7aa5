import QtQuick
import Vesmara.Views

// The Set Up tab after its link registered Vesmara with the browsers: the
// report says what was done, and no connection is claimed before the
// extension has checked in.
MainTabView {
    id: root
    width: 390
    height: 844
    property int settleMilliseconds: 700
    Component.onCompleted: {
        model.selectedTab = "SetUp"
        Qt.callLater(() => {
            const stack = findStack("stack.SetUp")
            const setUp = stack.currentScreen.model
            setUp.opensExternally = false
            setUp.openExtensionSettings()
        })
    }
    function findStack(name) {
        for (let i = 0; i < children.length; ++i) {
            const item = children[i].item !== undefined ? children[i].item : children[i]
            if (item && item.objectName === name) return item
        }
        return null
    }
}
