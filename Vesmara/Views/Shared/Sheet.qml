import QtQuick
import Vesmara.Platform
import Vesmara.Views

// A sheet: a panel over a dimmed screen. In a compact window it slides up
// from the bottom and rests at medium height (about half the window) or
// large (nearly all of it) when `detents` allows both; dragging the grabber
// moves between them, and dragging down past the lowest one closes it. In a
// regular window (from 700 points wide) it is a centred dialog of a
// readable width, without grabber or detents. Taps on the panel belong to
// its content alone.
//
// A press beside the panel, a drag down past the lowest detent or Escape
// asks to close (requestDismiss): at once, or, while the content has
// unsaved edits (`hasUnsavedEdits`), after asking "Sheet.Discard.Title"
// (keep editing, or discard: `discarded` then closes it). The content's own
// dismiss() closes at once. `showing` is what the owner watches: it turns
// false however the sheet closed.
//
// When it closes, the keyboard focus goes back to the control that opened
// it (`opener`, which the owner sets when a row or a button opens it),
// else to the item that had the focus when it opened; when neither is
// there any more (a row that went away, also while the owner handled the
// close), to what the owner's `focusFallback()` names, else to the view
// under the sheet. The sheet
// itself never keeps the focus once it is closed, so no key ends up in a
// sheet that is not shown.
//
// For assistive technology it is a dialog named by `title` (by default the
// content's `sheetTitle`); a closed sheet is not in the tree.
FocusScope {
    id: sheet

    enum Detent { Medium, Large }

    property bool showing: false
    property var detents: [Sheet.Detent.Large]
    property int detent: detents[0]
    property Component content: null
    // Or the content by address (with `content` left null), read and made
    // the first time the sheet opens, so that a sheet never opened loads
    // nothing of it: made with `contentProperties`, and its
    // `dismissRequested()`, where it has one, closes the sheet.
    property url contentSource
    property var contentProperties: ({})
    // Set by the owner while the content holds edits that closing would lose.
    property bool hasUnsavedEdits: false
    readonly property Item contentItem: loader.item
    // A centred dialog rather than a sheet from the bottom: in the regular
    // size class (the owner may say which class it is in).
    property bool presentsAsDialog: width >= 700
    readonly property real mediumHeight: Math.round(height * 0.55)
    readonly property real largeHeight: height - 12
    readonly property real dialogWidth: Math.min(560, width - 48)
    readonly property real dialogHeight: Math.min(680, height - 64)
    readonly property alias discardAlert: discardAlert
    // The panel rests where it belongs (no slide running).
    readonly property bool settled: showing && !slide.running && !drag.active
    // The control that opened the sheet: it gets the keyboard focus back.
    // Cleared when the sheet has closed.
    property Item opener: null
    // When neither the opener nor the item focused before is there any
    // more: a function that returns the item to focus (or null).
    property var focusFallback: null
    // The item the focus was given back to as the sheet closed: when it is
    // gone by the second look (the owner's commit replaced the row it was),
    // the focus is lost again.
    property Item focusGivenTo: null
    property bool focusWasGiven: false
    property string title: loader.item && loader.item.sheetTitle !== undefined ? loader.item.sheetTitle : ""

    Accessible.role: Accessible.Dialog
    Accessible.name: title
    Accessible.ignored: !visible

    // The user chose to discard the edits (the sheet then closes).
    signal discarded()

    function dismiss() {
        discardAlert.showing = false
        showing = false
    }
    function requestDismiss() {
        if (!showing) return
        if (hasUnsavedEdits) {
            discardAlert.showing = true
            return
        }
        dismiss()
    }

    anchors.fill: parent
    visible: showing || slide.running
    z: 100

    // While open the sheet is modal: what lies under it (the items placed
    // before it beside it, no higher than it) takes no input and no
    // keyboard focus, so Tab goes round the sheet's own controls, and no
    // key or shortcut reaches what is behind (quitting excepted). The item
    // that had the focus when it opened gets it back when it closes.
    property Item focusBeforeShowing: null
    property var itemsUnder: []
    onShowingChanged: {
        if (showing) {
            detent = detents[0]
            focusBeforeShowing = Window.activeFocusItem
            const under = []
            for (let i = 0; parent && i < parent.children.length; ++i) {
                const item = parent.children[i]
                if (item === sheet)
                    break
                if (item.enabled && item.z <= sheet.z) {
                    item.enabled = false
                    under.push(item)
                }
            }
            itemsUnder = under
            Qt.callLater(focusContent)
            return
        }
        const under = itemsUnder
        for (const item of under)
            if (item)
                item.enabled = true
        itemsUnder = []
        returnFocus(under)
        // Once more when the owner has handled the close (a commit may have
        // changed the rows), then the sheet forgets where it came from.
        Qt.callLater(() => {
            returnFocus(under)
            if (!showing) {
                opener = null
                focusBeforeShowing = null
                focusGivenTo = null
                focusWasGiven = false
            }
        })
    }
    // Whether the keyboard focus is nowhere (or still in this sheet).
    function focusIsLost() {
        const window = sheet.Window.window
        const focused = window ? window.activeFocusItem : null
        if (!focused || focused === window.contentItem)
            return true
        for (let p = focused; p; p = p.parent)
            if (p === sheet) return true
        return false
    }
    // Destroyed, or taken out of the scene (a row its list removed, still
    // to be destroyed).
    function isGone(item) {
        return item === null || item === undefined || item.parent === null
    }
    function canTakeFocus(item) {
        return !isGone(item) && item.visible && item.enabled && item !== sheet
               && !isInside(item) && (!sheet.Window.window || item !== sheet.Window.window.contentItem)
    }
    function returnFocus(under) {
        if (showing)
            return
        if (focusIsLost() || (focusWasGiven && isGone(focusGivenTo))) {
            const fallback = typeof focusFallback === "function" ? focusFallback() : null
            const candidates = [opener, focusBeforeShowing, fallback].concat(under || [])
            for (const item of candidates) {
                if (canTakeFocus(item)) {
                    item.forceActiveFocus(Qt.PopupFocusReason)
                    focusGivenTo = item
                    focusWasGiven = true
                    break
                }
            }
        }
        // Whatever happened, the closed sheet keeps no focus.
        if (sheet.activeFocus)
            sheet.focus = false
    }
    // The content's first field takes the focus (the content may name it
    // as `initialFocusItem`), else the sheet itself.
    function focusContent() {
        if (!showing) return
        const item = loader.item
        if (item && item.initialFocusItem)
            item.initialFocusItem.forceActiveFocus(Qt.PopupFocusReason)
        else
            sheet.forceActiveFocus(Qt.PopupFocusReason)
    }
    Component.onDestruction: {
        for (const item of itemsUnder)
            if (item)
                item.enabled = true
    }

    // Only while it shows: a closed sheet takes no key.
    Keys.enabled: showing
    Keys.onShortcutOverride: event => event.accepted = !(event.key === Qt.Key_Q && (event.modifiers & Qt.ControlModifier))
    Keys.onPressed: event => {
        event.accepted = true
        if (event.key === Qt.Key_Escape) {
            sheet.requestDismiss()
        } else if ((event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab)
                   && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier))) {
            // From an item outside the tab chain (the sheet itself).
            const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
            const next = Window.activeFocusItem ? Window.activeFocusItem.nextItemInFocusChain(forward) : null
            if (next && sheet.isInside(next))
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        }
    }
    function isInside(item) {
        for (let p = item; p; p = p.parent)
            if (p === panel) return true
        return false
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: sheet.showing ? (sheet.presentsAsDialog ? 0.35 : 0.3) : 0
        Behavior on opacity { NumberAnimation { duration: 250 } }
    }
    // A tap beside the panel asks to close the sheet. A mouse area (not a
    // passive tap handler) only gets presses that nothing above it took, so
    // taps on the panel's own controls never reach it.
    MouseArea {
        objectName: "sheetOutside"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onClicked: sheet.requestDismiss()
    }

    Rectangle {
        id: panel
        objectName: "sheetPanel"
        readonly property real restingY: sheet.presentsAsDialog ? Math.round((sheet.height - height) / 2)
                                                                : sheet.height - height
        x: sheet.presentsAsDialog ? Math.round((sheet.width - width) / 2) : 0
        width: sheet.presentsAsDialog ? sheet.dialogWidth : parent.width
        height: sheet.presentsAsDialog ? sheet.dialogHeight
                : sheet.detent === Sheet.Detent.Medium ? sheet.mediumHeight : sheet.largeHeight
        y: sheet.showing ? restingY + drag.offset : sheet.height
        radius: sheet.presentsAsDialog ? 14 : 12
        color: Colors.groupedBackground
        Behavior on y { enabled: !drag.active; NumberAnimation { id: slide; duration: 300; easing.type: Easing.OutCubic } }
        Behavior on height { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

        // Presses on the panel's empty parts stay on the panel.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        // Square off the bottom corners of a sheet.
        Rectangle {
            visible: !sheet.presentsAsDialog
            width: parent.width; height: parent.radius
            anchors.bottom: parent.bottom
            color: parent.color
        }

        Rectangle {
            id: grabber
            objectName: "sheetGrabber"
            width: 36; height: 5; radius: 2.5
            anchors.horizontalCenter: parent.horizontalCenter
            y: 5
            color: Colors.tertiaryLabel
            visible: sheet.detents.length > 1 && !sheet.presentsAsDialog
        }
        DragHandler {
            id: drag
            target: null
            enabled: !sheet.presentsAsDialog
            yAxis.enabled: true
            xAxis.enabled: false
            property real offset: active ? Math.max(-(sheet.largeHeight - panel.height), translation.y) : 0
            onActiveChanged: {
                if (active) return
                if (translation.y > 120) {
                    if (sheet.detent === Sheet.Detent.Large && sheet.detents.indexOf(Sheet.Detent.Medium) >= 0)
                        sheet.detent = Sheet.Detent.Medium
                    else
                        sheet.requestDismiss()
                } else if (translation.y < -80 && sheet.detents.indexOf(Sheet.Detent.Large) >= 0) {
                    sheet.detent = Sheet.Detent.Large
                }
            }
        }

        // A dialog's outline, over its content, where the dim around it is dark too.
        Rectangle {
            z: 1
            anchors.fill: parent
            visible: sheet.presentsAsDialog && Platform.dark
            color: "transparent"
            radius: parent.radius
            border.width: 1
            border.color: Colors.separator
        }

        Loader {
            id: loader
            anchors.fill: parent
            anchors.topMargin: sheet.presentsAsDialog ? 4 : 12
            // Built when the sheet opens and kept while it slides away;
            // a sheet never opened builds nothing.
            active: sheet.showing || (slide.running && item !== null)
            sourceComponent: sheet.content
            // Kept with the address while the loader is inactive; the
            // content is made with them each time it becomes active.
            Component.onCompleted: if (sheet.contentSource.toString() !== "")
                                       setSource(sheet.contentSource, sheet.contentProperties)
            onLoaded: {
                if (sheet.contentSource.toString() !== "" && item.dismissRequested)
                    item.dismissRequested.connect(sheet.dismiss)
                if (sheet.showing) Qt.callLater(sheet.focusContent)
            }
        }
    }

    AlertDialog {
        id: discardAlert
        objectName: "discardAlert"
        title: Strings.text("Sheet.Discard.Title")
        message: ""
        cancelButtonText: Strings.text("Sheet.KeepEditing")
        buttonText: Strings.text("Sheet.Discard")
        destructive: true
        onAccepted: {
            sheet.discarded()
            sheet.dismiss()
        }
    }
}
