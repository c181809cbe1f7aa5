import QtQuick
import Brevant
import Vesmara.Platform
import Vesmara.Views

// A row of the per-site list: the entry's SiteSettingRow as a button that
// edits it. Swiping it towards the leading edge uncovers two actions,
// "Shared.Delete" (red, outermost) and "Shared.Edit" (blue); swiping past
// most of the width and letting go deletes. A long press, a right click,
// the menu key or Shift+F10 offers them in a menu, in every size class:
// "Shared.Edit", "Presets.CopyUserAgent", and "Shared.Delete" last, in red,
// as the desktop puts a destructive action. With the
// keyboard focus, Return, Enter or Space edits and Delete deletes.
//
// For assistive technology it is a list item named by its domain and
// described by its setting (user agent, viewport, and why it does nothing
// when it does); its press action edits it.
Item {
    id: row

    property string domain: ""
    property string userAgent: ""
    // The viewport's case name and string-table key ("" for none).
    property string viewport: ""
    property string viewportNameKey: ""
    // "The browser's own": the site is left as the browser is.
    property bool own: false
    // Why the entry does nothing in the browser: a string-table key
    // ("SiteSettings.DoesNothing.*"), "" when it applies.
    property string doesNothingKey: ""
    // How many entries the extension takes (SiteSettingListModel.siteLimit).
    property int siteLimit: 0
    // The line under the user agent that says so, as screen readers read it.
    readonly property string doesNothing: doesNothingKey === "SiteSettings.DoesNothing.BeyondLimit"
        ? Strings.text(doesNothingKey).arg(Number(siteLimit).toLocaleString(Qt.locale("en_US"), "f", 0))
        : doesNothingKey.length > 0 ? Strings.text(doesNothingKey) : ""
    property string horizontalSizeClass: ""
    property QtObject faviconLoader: null
    // The section card's corner radius, for the actions and the pressed
    // highlight at the card's corners.
    property real cardRadius: 0
    property bool isFirstRow: false
    // Shared by the rows of one list ({ openRow }): opening a row closes
    // the one open before.
    property QtObject swipeGroup: null

    signal editRequested()
    // byKeyboard: a key asked for it (not a swipe, tap or menu); fromMenu:
    // the row's menu did.
    signal deleteRequested(bool byKeyboard, bool fromMenu)

    readonly property bool isLastRow: parent !== null && parent.lastRow === row
    readonly property bool hasContextMenu: true
    readonly property real actionWidth: 78
    readonly property real openOffset: -2 * actionWidth
    // Letting go beyond this distance deletes.
    readonly property real fullSwipeDistance: Math.max(width * 0.55, -openOffset + 48)
    // How far the row is moved towards the leading edge (0 or less).
    property real offset: 0
    readonly property bool fullSwipe: -offset >= fullSwipeDistance
    readonly property bool isOpen: offset !== 0
    // The context menu, read by address when the row is made: a list
    // without rows reads neither it nor the kit's menu (and the Controls
    // style that draws it).
    readonly property QtObject contextMenu: menu
    property QtObject menu: null
    Component.onCompleted: menu = Qt.createComponent(Qt.resolvedUrl("SiteSettingContextMenu.qml"))
                                      .createObject(row, { row: row })
    readonly property alias label: label

    function close() { move(0) }
    function open() {
        if (swipeGroup) swipeGroup.openRow = row
        move(openOffset)
    }
    // Slides the row out, then asks for the deletion.
    function performDelete() {
        settle.stop()
        removal.from = offset
        removal.to = -width
        removal.restart()
    }
    function requestMenu(x, y) {
        if (isOpen) close()
        menu.popup(row, x, y)
    }
    function move(to) {
        settle.stop()
        settle.from = offset
        settle.to = to
        settle.start()
    }

    width: parent ? parent.width : implicitWidth
    implicitWidth: label.implicitWidth + 32
    implicitHeight: Math.max(44, label.implicitHeight + 22)
    height: Math.ceil(implicitHeight)
    activeFocusOnTab: true
    // What the row says, as a screen reader reads it.
    readonly property string settingDescription: {
        const parts = [own ? Strings.text("SiteSettings.BrowsersOwn") : userAgent]
        if (viewportNameKey.length > 0)
            parts.push(Strings.text("Viewport") + ": " + Strings.text(viewportNameKey))
        if (doesNothing.length > 0)
            parts.push(doesNothing)
        return parts.join(", ")
    }
    Accessible.role: Accessible.ListItem
    Accessible.name: domain
    Accessible.description: settingDescription
    Accessible.ignored: !visible
    Accessible.onPressAction: row.editRequested()

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            row.editRequested()
            event.accepted = true
        } else if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            row.requestMenu(24, row.height / 2)
            event.accepted = true
        } else if (event.key === Qt.Key_Delete) {
            row.deleteRequested(true, false)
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
        onFinished: row.deleteRequested(false, false)
    }

    Connections {
        target: row.swipeGroup
        function onOpenRowChanged() {
            if (row.swipeGroup.openRow !== row && row.isOpen && !drag.active && !removal.running)
                row.close()
        }
    }

    // The face and the actions, cut to the row. (The separator stays
    // outside: a clip would round away its hairline.)
    Item {
        id: clipper
        anchors.fill: parent
        clip: true

        // The row's own face, which the swipe moves.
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
                opacity: (tap.pressed || (row.menu !== null && row.menu.opened)) && !row.isOpen ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 120 } }
            }

            SiteSettingRow {
                id: label
                objectName: "siteSettingRow"
                x: 16
                width: row.width - 32
                anchors.verticalCenter: parent.verticalCenter
                title: row.domain
                subtitle: row.own ? Strings.text("SiteSettings.BrowsersOwn") : row.userAgent
                viewport: row.viewport
                viewportName: row.viewportNameKey.length > 0 ? Strings.text(row.viewportNameKey) : ""
                note: row.doesNothing
                faviconLoader: row.faviconLoader
            }
        }

        // The actions, in the strip the face uncovers.
        Item {
            id: actions
            x: row.width + row.offset
            width: -row.offset
            height: row.height
            visible: width > 0

            CornerRectangle {
                id: editAction
                objectName: "editAction"
                width: Math.max(0, deleteAction.x)
                height: parent.height
                clip: true
                color: Colors.blue
                Text {
                    anchors.centerIn: parent
                    text: Strings.text("Shared.Edit")
                    font: Fonts.make(Fonts.subheadlineSize, Font.Medium)
                    color: "white"
                }
                TapHandler {
                    onTapped: {
                        row.close()
                        row.editRequested()
                    }
                }
            }
            CornerRectangle {
                id: deleteAction
                objectName: "deleteAction"
                // Half the strip, or all of it on a full swipe.
                x: row.fullSwipe || removal.running ? 0 : parent.width / 2
                width: parent.width - x
                height: parent.height
                clip: true
                color: Colors.red
                radius: row.cardRadius
                roundTopRight: row.isFirstRow
                roundBottomRight: row.isLastRow
                roundTopLeft: row.isFirstRow && x === 0 && width >= row.width - 1
                roundBottomLeft: row.isLastRow && x === 0 && width >= row.width - 1
                Behavior on x { enabled: drag.active; NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    // Stays by the inner edge while the action grows.
                    x: row.fullSwipe || removal.running ? 16 : (parent.width - width) / 2
                    text: Strings.text("Shared.Delete")
                    font: Fonts.make(Fonts.subheadlineSize, Font.Medium)
                    color: "white"
                }
                TapHandler { onTapped: row.performDelete() }
            }
        }
    }

    // Under the texts, moving with the face.
    Hairline {
        visible: !row.isLastRow && width > 0
        x: Math.max(0, 16 + 20 + 16 + row.offset)
        y: row.height - height
        width: row.width + row.offset - x
    }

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
                row.performDelete()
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
            else
                row.editRequested()
        }
        onLongPressed: if (!row.isOpen) row.requestMenu(tap.point.position.x, tap.point.position.y)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => row.requestMenu(eventPoint.position.x, eventPoint.position.y)
    }

    FocusRing { target: row; radius: 6 }
}
