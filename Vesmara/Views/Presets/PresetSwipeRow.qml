import QtQuick
import Vesmara.Platform
import Vesmara.Views

// A preset row of the Presets screen with one trailing swipe action: swiping the
// row towards the leading edge uncovers the action (its text on its
// colour); a tap on it, or a swipe past most of the width and letting go,
// triggers it. A tap on the row (or Return, Enter or Space while it has
// the keyboard focus) activates it; a right click, a long press, the menu
// key or Shift+F10 asks for its context menu; Delete asks for the action
// when it deletes.
//
// For assistive technology it is a list item named by the preset and
// described by its viewport (and `accessibleNote`); its press action opens
// it. A hidden row is not in the tree.
Item {
    id: row

    // What the row shows (see PresetRowView).
    property string displayName: ""
    property string viewportCaption: ""
    property string imageName: ""
    property url imageUrl: ""
    property bool secondaryStyle: false
    property string actionText: ""
    property color actionColor: Colors.red
    // The action deletes (the Delete key triggers it).
    property bool actionDeletes: false
    // The row opens a screen (a chevron, and activation on tap).
    property bool isLink: true
    property real cardRadius: 0
    property bool isFirstRow: false
    // Shared by the rows of one list ({ openRow }): opening a row closes
    // the one open before.
    property QtObject swipeGroup: null

    // byKeyboard: it came from a key rather than a tap.
    signal activated(bool byKeyboard)
    // byKeyboard: the Delete key asked for it.
    signal actionTriggered(bool byKeyboard)
    // x, y: where the menu should open, in the row.
    signal contextMenuRequested(real x, real y)

    readonly property bool isLastRow: parent !== null && parent.lastRow === row
    readonly property real actionWidth: Math.max(78, actionLabel.implicitWidth + 32)
    readonly property real openOffset: -actionWidth
    readonly property real fullSwipeDistance: Math.max(width * 0.55, actionWidth + 48)
    // How far the row is moved towards the leading edge (0 or less).
    property real offset: 0
    readonly property bool fullSwipe: -offset >= fullSwipeDistance
    readonly property bool isOpen: offset !== 0

    function close() { move(0) }
    function open() {
        if (swipeGroup) swipeGroup.openRow = row
        move(openOffset)
    }
    // Slides the row out, then triggers the action.
    function performAction() {
        settle.stop()
        removal.from = offset
        removal.to = -width
        removal.restart()
    }
    function move(to) {
        settle.stop()
        settle.from = offset
        settle.to = to
        settle.start()
    }
    function requestMenu(x, y) {
        if (isOpen) close()
        contextMenuRequested(x, y)
    }

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(44, label.implicitHeight + 22)
    height: Math.ceil(implicitHeight)
    activeFocusOnTab: true
    // More for a screen reader to say after the viewport.
    property string accessibleNote: ""
    Accessible.role: Accessible.ListItem
    Accessible.name: displayName
    Accessible.description: [viewportCaption, accessibleNote].filter(part => part.length > 0).join(", ")
    Accessible.ignored: !visible
    Accessible.onPressAction: if (row.isLink) row.activated(false)

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            if (row.isLink) row.activated(true)
            event.accepted = true
        } else if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            row.requestMenu(24, row.height / 2)
            event.accepted = true
        } else if (row.actionDeletes && (event.key === Qt.Key_Delete || event.key === Qt.Key_Backspace)) {
            row.actionTriggered(true)
            event.accepted = true
        } else if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
            const next = row.nextItemInFocusChain(event.key === Qt.Key_Down)
            if (next) next.forceActiveFocus(Qt.TabFocusReason)
            event.accepted = true
        }
    }

    NumberAnimation { id: settle; target: row; property: "offset"; duration: 240; easing.type: Easing.OutCubic }
    NumberAnimation {
        id: removal
        target: row
        property: "offset"
        duration: 200
        easing.type: Easing.InCubic
        onFinished: {
            row.offset = 0
            row.actionTriggered(false)
        }
    }

    Connections {
        target: row.swipeGroup
        function onOpenRowChanged() {
            if (row.swipeGroup.openRow !== row && row.isOpen && !drag.active && !removal.running)
                row.close()
        }
    }

    Item {
        id: clipper
        anchors.fill: parent
        clip: true

        Item {
            id: face
            x: row.offset
            width: row.width
            height: row.height

            CornerRectangle {
                anchors.fill: parent
                color: Colors.rowHighlight
                radius: row.cardRadius
                roundTopLeft: row.isFirstRow
                roundTopRight: row.isFirstRow
                roundBottomLeft: row.isLastRow
                roundBottomRight: row.isLastRow
                opacity: row.isLink && tap.pressed && !row.isOpen ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 120 } }
            }
            PresetRowView {
                id: label
                objectName: "presetRow"
                x: 16
                width: row.width - 32 - (row.isLink ? 18 : 0)
                anchors.verticalCenter: parent.verticalCenter
                displayName: row.displayName
                viewportCaption: row.viewportCaption
                imageName: row.imageName
                imageUrl: row.imageUrl
                secondaryStyle: row.secondaryStyle
            }
            SymbolImage {
                visible: row.isLink
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 8; height: 13
                name: "chevron.right"
                color: Colors.tertiaryLabel
            }
        }

        CornerRectangle {
            id: action
            objectName: "swipeAction"
            x: row.width + row.offset
            width: -row.offset
            height: row.height
            visible: width > 0
            clip: true
            color: row.actionColor
            radius: row.cardRadius
            roundTopRight: row.isFirstRow
            roundBottomRight: row.isLastRow
            Text {
                id: actionLabel
                anchors.verticalCenter: parent.verticalCenter
                // Stays by the inner edge while the action grows.
                x: row.fullSwipe || removal.running ? 16 : (parent.width - width) / 2
                text: row.actionText
                font: Fonts.make(Fonts.subheadlineSize, Font.Medium)
                color: "white"
            }
            TapHandler { onTapped: row.performAction() }
        }
    }

    Hairline {
        visible: !row.isLastRow && width > 0
        x: Math.max(0, 16 + 24 + 8 + row.offset)
        y: row.height - height
        width: row.width + row.offset - x
    }

    FocusRing { target: row; radius: 6 }

    DragHandler {
        id: drag
        target: null
        xAxis.enabled: true
        yAxis.enabled: false
        property real startOffset: 0
        onActiveChanged: {
            if (active) {
                settle.stop()
                startOffset = row.offset
                if (row.swipeGroup) row.swipeGroup.openRow = row
                return
            }
            if (row.fullSwipe)
                row.performAction()
            else if (-row.offset > row.actionWidth / 2)
                row.open()
            else
                row.close()
        }
        onTranslationChanged: {
            if (active)
                row.offset = Math.min(0, Math.max(-row.width, startOffset + translation.x))
        }
    }

    TapHandler {
        id: tap
        onTapped: {
            if (row.isOpen)
                row.close()
            else if (row.isLink)
                row.activated(false)
        }
        onLongPressed: if (!row.isOpen) row.requestMenu(tap.point.position.x, tap.point.position.y)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => row.requestMenu(eventPoint.position.x, eventPoint.position.y)
    }
}
