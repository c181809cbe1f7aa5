import QtQuick
import QtQuick.Templates as T
import Brevant
import Vesmara.Platform
import Vesmara.Views

// A stack of NavigationScreen items under a navigation bar: a back button once a screen
// was pushed, the screen's title (large and leading, or inline and centred),
// and the screen's trailing bar item. The gradient background sits behind
// the bar and the content, so it reaches under the bar.
//
// A pushed screen takes the keyboard focus (unless it gave it to one of its
// own items); popping it gives the focus back to the item that had it when
// the screen was pushed.
Item {
    id: nav

    property Component root: null
    property real bottomInset: 0
    readonly property alias depth: stack.depth
    readonly property Item currentScreen: stack.currentItem
    readonly property bool showsLargeTitle: currentScreen !== null && currentScreen.largeTitle
    readonly property real barHeight: 44
    readonly property real largeTitleSpace: 52
    // The screen's scrolling list: its scrollView, else the first list
    // among its own children.
    readonly property Flickable scrollView: {
        const screen = currentScreen
        if (!screen) return null
        if (screen.scrollView) return screen.scrollView
        for (let i = 0; i < screen.children.length; ++i) {
            const child = screen.children[i]
            if (child.maximumFlickVelocity !== undefined && child.flickableDirection !== undefined) return child
        }
        return null
    }
    // A large title sits at the top of the list's content, in the room the
    // list keeps above it (its top margin), and scrolls up with the content
    // under the bar; without a list it keeps a fixed place above the screen.
    readonly property bool largeTitleScrolls: showsLargeTitle && scrollView !== null
    readonly property real largeTitleHeight: showsLargeTitle && !largeTitleScrolls ? largeTitleSpace : 0
    // How far the content has moved up under the bar (the large title's
    // room included).
    readonly property real scrolledUnder: scrollView ? Math.max(0, scrollView.contentY - scrollView.originY
                                                                    + scrollView.topMargin) : 0
    // 0 with the large title in full, 1 once it is gone under the bar.
    readonly property real titleCollapse: !showsLargeTitle ? 1
                                          : largeTitleScrolls ? Math.min(1, scrolledUnder / largeTitleSpace) : 0
    // Where the large title starts: in line with the content's leading
    // edge (a grouped list's centred cards in a wide window), and never
    // nearer the edge than 20 points.
    readonly property real largeTitleX: {
        const list = scrollView
        if (!list || list.sectionColumn === undefined || list.cardMargin === undefined) return 20
        return Math.max(20, Math.round(list.sectionColumn.x + list.cardMargin))
    }
    // Content lies under the bar: the bar turns opaque with a divider.
    readonly property bool contentUnderBar: largeTitleScrolls ? scrolledUnder >= largeTitleSpace : scrolledUnder > 0

    // Gives the list of a screen with a large title the room for it, once,
    // whenever the shown list changes (reading the screen itself: the
    // properties derived from it may not have caught up yet).
    onScrollViewChanged: {
        const screen = currentScreen
        const list = scrollView
        if (!screen || !screen.largeTitle || !list || list.topMargin === largeTitleSpace) return
        list.topMargin = largeTitleSpace
        list.contentY = list.originY - largeTitleSpace
        // Once more after the list's first layout, which may move it.
        Qt.callLater(() => { if (list.contentY > list.originY - largeTitleSpace && !list.moving)
                                 list.contentY = list.originY - largeTitleSpace })
    }

    // Per pushed screen, the item that had the keyboard focus before it.
    property var focusBeforePush: []
    function push(component, properties) {
        const before = Window.activeFocusItem
        const screen = stack.push(component, Object.assign({ navigationStack: nav, bottomInset: nav.bottomInset },
                                                           properties || {}))
        focusBeforePush = focusBeforePush.concat([before])
        if (screen && !focusIsIn(screen))
            screen.forceActiveFocus(Qt.OtherFocusReason)
        return screen
    }
    function pop() {
        if (stack.depth <= 1)
            return
        const screen = stack.currentItem
        const hadFocus = focusIsIn(screen)
        const before = focusBeforePush[focusBeforePush.length - 1]
        focusBeforePush = focusBeforePush.slice(0, -1)
        stack.pop()
        if (hadFocus && before && before.visible && before.enabled)
            before.forceActiveFocus(Qt.OtherFocusReason)
        else if (hadFocus && stack.currentItem)
            stack.currentItem.forceActiveFocus(Qt.OtherFocusReason)
    }
    function popToRoot() {
        while (stack.depth > 1) stack.pop(null, T.StackView.Immediate)
        focusBeforePush = []
    }
    function focusIsIn(item) {
        for (let p = Window.activeFocusItem; p; p = p.parent)
            if (p === item) return true
        return false
    }

    GradientBackground {
        z: -2
        anchors.fill: parent
        visible: nav.currentScreen === null || nav.currentScreen.gradientBackground
    }
    Rectangle {
        z: -2
        anchors.fill: parent
        color: Colors.groupedBackground
        visible: nav.currentScreen !== null && !nav.currentScreen.gradientBackground
    }

    // The large title, moving up with the content it heads and cut off
    // at the bar.
    Item {
        anchors.fill: parent
        anchors.topMargin: nav.barHeight
        clip: true
        visible: nav.showsLargeTitle

        Text {
            objectName: "largeTitle"
            x: nav.largeTitleX
            y: 2 - (nav.largeTitleScrolls ? nav.scrolledUnder : 0)
            width: parent.width - 2 * x
            text: nav.currentScreen ? nav.currentScreen.title : ""
            Accessible.role: Accessible.Heading
            Accessible.name: text
            Accessible.ignored: !visible
            font: Fonts.largeTitle
            color: Colors.label
            elide: Text.ElideRight
        }
    }

    // The bar.
    Item {
        id: bar
        width: parent.width
        height: nav.barHeight

        // Clear over the top of the content; opaque, with a divider, once
        // content has gone under it.
        MaterialBackground {
            objectName: "barBackground"
            anchors.fill: parent
            kind: "bar"
            opaque: true
            opacity: nav.contentUnderBar ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
        Hairline {
            objectName: "barDivider"
            y: parent.height - height
            width: parent.width
            visible: nav.contentUnderBar
        }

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
            Accessible.role: Accessible.Button
            Accessible.name: Strings.text("Shared.Back")
            Accessible.ignored: !visible
            Accessible.onPressAction: nav.pop()
            TapHandler { onTapped: nav.pop() }
        }
        // The back button's tooltip names its keys (beside the row, which
        // would lay it out as one of its items).
        Item {
            x: back.x; y: back.y
            width: back.width; height: back.height
            visible: back.visible
            KitToolTip { text: Strings.text("Shared.Back"); keys: KeyboardShortcuts.text("back") }
        }

        Text {
            objectName: "inlineTitle"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 2 * 96)
            // Takes over from the large title as that goes under the bar.
            visible: nav.currentScreen !== null && opacity > 0
            opacity: nav.showsLargeTitle ? Math.max(0, Math.min(1, (nav.titleCollapse - 0.7) / 0.3)) : 1
            text: nav.currentScreen ? nav.currentScreen.title : ""
            // The screen's heading where it has no large title.
            Accessible.role: Accessible.Heading
            Accessible.name: text
            Accessible.ignored: !visible || nav.showsLargeTitle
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

    // Declared after the bar and the title, so that assistive technology
    // reads them first; drawn under them.
    // The stack itself is the Controls template's: its transitions are all
    // given here, so no Controls style (and nothing a style reads) is
    // loaded for it.
    T.StackView {
        id: stack
        z: -1
        anchors.fill: parent
        anchors.topMargin: nav.barHeight + nav.largeTitleHeight
        clip: true
        // The screens are the tab's own parts in the accessibility tree.
        Accessible.ignored: true
        Component.onCompleted: if (nav.root) push(nav.root, { navigationStack: nav, bottomInset: nav.bottomInset })
        pushEnter: Transition { XAnimator { from: stack.width; to: 0; duration: 260; easing.type: Easing.OutCubic } }
        pushExit: Transition { XAnimator { from: 0; to: -stack.width * 0.3; duration: 260; easing.type: Easing.OutCubic } }
        popEnter: Transition { XAnimator { from: -stack.width * 0.3; to: 0; duration: 260; easing.type: Easing.OutCubic } }
        popExit: Transition { XAnimator { from: 0; to: stack.width; duration: 260; easing.type: Easing.OutCubic } }
    }
}
