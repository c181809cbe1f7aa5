// Helpers of the More tab scenes: reach the tab's navigation stack.
.pragma library

// The More tab's navigation stack (each tab's stack sits in a loader).
function moreStack(tabView) {
    for (let i = 0; i < tabView.children.length; ++i) {
        const child = tabView.children[i]
        const stack = child.item !== undefined ? child.item : child
        if (stack && stack.objectName === "stack.More")
            return stack
    }
    return null
}

// The More tab's root screen.
function moreScreen(tabView) {
    const stack = moreStack(tabView)
    return stack ? stack.currentScreen : null
}

// A settings file as another machine exports it (tests/data/transfer).
const sampleFile = Qt.resolvedUrl("../../../data/transfer/moved-settings.json")
// One with an exception and Firefox containers' settings.
const containersFile = Qt.resolvedUrl("../../../data/transfer/exceptions-and-containers.json")
