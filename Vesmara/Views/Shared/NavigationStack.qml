import QtQuick
import QtQuick.Controls
import Vesmara.Platform

// A stack of NavigationScreen items under a navigation bar: a back button once a screen
// was pushed, the screen's title (large and leading, or inline and centred),
// and the screen's trailing bar item. The gradient background sits behind
// the bar and the content, so it reaches under the bar.
Item {
    id: nav

    property Component root: null
    property real bottomInset: 0
    readonly property alias depth: stack.depth
    readonly property Item currentScreen: stack.currentItem
    readonly property bool showsLargeTitle: currentScreen !== null && currentScreen.largeTitle
    readonly property real barHeight: 44
    readonly property real largeTitleHeight: showsLargeTitle ? 52 : 0

    function push(component, properties) {
        const screen = stack.push(component, Object.assign({ navigationStack: nav, bottomInset: nav.bottomInset },
                                                           properties || {}))
        return screen
    }
    function pop() { if (stack.depth > 1) stack.pop() }
    function popToRoot() { while (stack.depth > 1) stack.pop(null, StackView.Immediate) }

    GradientBackground {
        anchors.fill: parent
        visible: nav.currentScreen === null || nav.currentScreen.gradientBackground
    }
    Rectangle {
        anchors.fill: parent
        color: Colors.groupedBackground
        visible: nav.currentScreen !== null && !nav.currentScreen.gradientBackground
    }

    StackView {
        id: stack
        anchors.fill: parent
        anchors.topMargin: nav.barHeight + nav.largeTitleHeight
        clip: true
        Component.onCompleted: if (nav.root) push(nav.root, { navigationStack: nav, bottomInset: nav.bottomInset })
        pushEnter: Transition { XAnimator { from: stack.width; to: 0; duration: 260; easing.type: Easing.OutCubic } }
        pushExit: Transition { XAnimator { from: 0; to: -stack.width * 0.3; duration: 260; easing.type: Easing.OutCubic } }
        popEnter: Transition { XAnimator { from: -stack.width * 0.3; to: 0; duration: 260; easing.type: Easing.OutCubic } }
        popExit: Transition { XAnimator { from: 0; to: stack.width; duration: 260; easing.type: Easing.OutCubic } }
    }

    // The bar.
    Item {
        id: bar
        width: parent.width
        height: nav.barHeight

        Row {
            id: back
            objectName: "backButton"
            visible: stack.depth > 1
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            spacing: 2
            SymbolImage {
                name: "chevron.left"
                pointSize: 20
                color: Colors.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: Strings.text("Shared.Back")
                font: Fonts.body
                color: Colors.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            TapHandler { onTapped: nav.pop() }
        }

        Text {
            objectName: "inlineTitle"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 2 * 96)
            visible: !nav.showsLargeTitle && nav.currentScreen !== null
            text: nav.currentScreen ? nav.currentScreen.title : ""
            font: Fonts.headline
            color: Colors.label
            elide: Text.ElideRight
        }

        Loader {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: nav.currentScreen ? nav.currentScreen.trailingBarItem : null
        }
    }

    Text {
        objectName: "largeTitle"
        visible: nav.showsLargeTitle
        x: 20
        y: nav.barHeight + 2
        width: parent.width - 40
        text: nav.currentScreen ? nav.currentScreen.title : ""
        font: Fonts.largeTitle
        color: Colors.label
        elide: Text.ElideRight
    }
}
