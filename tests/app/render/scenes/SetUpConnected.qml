import QtQuick
import Vesmara.Views

// The Set Up tab of a build tree after its link registered Vesmara with the
// browsers, scrolled to the link: the report says what was done, and no
// connection is claimed before the extension has checked in.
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
    // The list scrolled to its end once it is laid out, before the grab.
    Timer {
        interval: 400
        running: true
        onTriggered: {
            const list = root.findItem(root.findStack("stack.SetUp"), "setUpList")
            list.contentY = list.originY + list.contentHeight - list.height
        }
    }
    function findItem(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findItem(item.children[i], name)
            if (found) return found
        }
        return null
    }
    function findStack(name) {
        for (let i = 0; i < children.length; ++i) {
            const item = children[i].item !== undefined ? children[i].item : children[i]
            if (item && item.objectName === name) return item
        }
        return null
    }
}
