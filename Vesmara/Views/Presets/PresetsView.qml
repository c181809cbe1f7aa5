import QtQuick
import QtQuick.Controls
import Brevant
import Vesmara.Platform
import Vesmara.Views

// The Presets tab's root screen: the Visible / Hidden filter over the
// library's lists. Visible shows the built-in presets not hidden (hide by
// swipe) and the custom presets with their add button (delete by swipe,
// with an undo offer); Hidden shows the hidden built-in presets (unhide by
// swipe). Every swipe action is also in the rows' context menu, with
// "Shared.Edit" and "Presets.CopyUserAgent". A row that opens a preset
// pushes its detail screen.
//
// The search field under the filter narrows the shown list to the presets
// whose name or user agent holds what is typed (the model filters). Ctrl+F
// (the window's, through startSearch()) puts the focus there; Escape in it
// clears the search and gives the focus back to where it was (else the
// first row shown); Down or Return goes on to the first row. Ctrl+N adds a
// custom preset.
//
// The lists are the library's (see PresetsModel), reloaded whenever the
// tab is shown and following other programs' changes while it is.
NavigationScreen {
    id: screen

    readonly property PresetsModel model: presets
    readonly property alias newPresetSheet: newSheet
    readonly property alias editPresetSheet: editSheet
    readonly property alias contextMenu: contextMenu
    readonly property alias builtInRows: builtInRows
    readonly property alias customRows: customRows
    readonly property alias hiddenRows: hiddenRows
    readonly property alias undoBar: undoBar
    readonly property alias searchField: searchField

    title: Strings.text("ViewTitle.Presets")

    PresetsModel {
        id: presets
        services: appServices
        active: screen.navigationStack ? screen.navigationStack.visible : screen.visible
    }

    QtObject {
        id: openRows
        property Item openRow: null
    }

    // Where the last deleted custom preset was.
    property int customIndexBeforeDelete: 0
    // The row opened by the keyboard, which gets the focus back when its
    // detail closes.
    property Item rowToRefocus: null
    function openDetail(id, row) {
        const preset = presets.presetWithId(id)
        rowToRefocus = row || null
        if (preset !== undefined && screen.navigationStack)
            screen.navigationStack.push(detailScreen, { presetValue: preset })
    }
    StackView.onActivated: {
        if (rowToRefocus !== null)
            rowToRefocus.forceActiveFocus()
        rowToRefocus = null
    }
    // opener: the row the editor was opened from, which gets the focus
    // back when it closes.
    function edit(id, opener) {
        const preset = presets.presetWithId(id)
        if (preset === undefined)
            return
        editSheet.editingPreset = preset
        editSheet.opener = opener || null
        editSheet.showing = true
    }
    // After a row of `rows` went: the keyboard focus goes to the row now at
    // `index` (the one that took its place), the list's last row, or, in an
    // emptied list, the add button or the filter.
    function focusRowAt(rows, index) {
        const row = rows.count > 0 ? rows.itemAt(Math.max(0, Math.min(index, rows.count - 1))) : null
        if (row && row.visible)
            row.forceActiveFocus(Qt.TabFocusReason)
        else if (presets.selectedTab === "visible")
            addButton.forceActiveFocus(Qt.TabFocusReason)
        else
            filter.forceActiveFocus(Qt.TabFocusReason)
    }
    // The item that had the focus when the search started; it gets it back
    // when Escape ends the search.
    // When that was a row, its preset's id: the search may have taken the
    // row away meanwhile, and clearing it brings back a new one.
    property Item focusBeforeSearch: null
    property string presetBeforeSearch: ""
    function startSearch() {
        const focused = screen.Window.activeFocusItem
        if (focused && focused !== searchField && screen.holds(focused)) {
            focusBeforeSearch = focused
            presetBeforeSearch = focused.presetId !== undefined ? focused.presetId : ""
        }
        searchField.forceActiveFocus(Qt.ShortcutFocusReason)
        searchField.selectAll()
    }
    function endSearch() {
        presets.searchText = ""
        const back = focusBeforeSearch
        const id = presetBeforeSearch
        focusBeforeSearch = null
        presetBeforeSearch = ""
        const row = id.length > 0 ? screen.rowOfPreset(id) : null
        if (row)
            row.forceActiveFocus(Qt.OtherFocusReason)
        else if (back && back.visible && back.enabled && screen.holds(back))
            back.forceActiveFocus(Qt.OtherFocusReason)
        else
            screen.focusFirstRow()
    }
    function rowOfPreset(id) {
        for (const rows of [builtInRows, customRows, hiddenRows]) {
            for (let i = 0; i < rows.count; ++i) {
                const row = rows.itemAt(i)
                if (row && row.visible && row.presetId === id)
                    return row
            }
        }
        return null
    }
    // The first row of the shown list, else the filter.
    function focusFirstRow() {
        const lists = presets.selectedTab === "visible" ? [builtInRows, customRows] : [hiddenRows]
        for (const rows of lists) {
            const row = rows.count > 0 ? rows.itemAt(0) : null
            if (row && row.visible) {
                row.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
        filter.forceActiveFocus(Qt.TabFocusReason)
    }
    function holds(item) {
        for (let p = item; p; p = p.parent)
            if (p === screen) return true
        return false
    }
    readonly property bool searching: presets.searchText.trim().length > 0
    readonly property bool nothingFound: searching
        && (presets.selectedTab === "visible" ? presets.builtInPresets.count + presets.customPresets.count === 0
                                              : presets.hiddenPresets.count === 0)
    function addPreset(opener) {
        newSheet.opener = opener || null
        presets.isShowingNewPreset = true
    }
    GroupedList {
        id: list
        objectName: "presetsList"
        anchors.fill: parent
        scrollContentBackgroundHidden: true
        bottomPadding: 32 + screen.bottomInset + (undoBar.shown ? undoBar.height + 16 : 0)
        onMovementStarted: openRows.openRow = null

        // The filter and the search, free above the lists.
        Item {
            width: parent.width
            height: filter.height + 8 + searchBox.height + 8
            SegmentedControl {
                id: filter
                objectName: "presetFilter"
                x: list.cardMargin
                y: 4
                width: parent.width - 2 * list.cardMargin
                title: Strings.text("Presets.Filter")
                titles: [Strings.text("Presets.Visible"), Strings.text("Presets.Hidden")]
                values: ["visible", "hidden"]
                value: presets.selectedTab
                onPicked: value => presets.selectedTab = value
            }
            Rectangle {
                id: searchBox
                objectName: "presetSearchBox"
                x: list.cardMargin
                y: filter.y + filter.height + 8
                width: parent.width - 2 * list.cardMargin
                height: 34
                radius: 10
                color: Colors.fill
                border.width: searchField.activeFocus ? 2 : 0
                border.color: Colors.accent

                SymbolImage {
                    id: searchSymbol
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16; height: 16
                    name: "magnifyingglass"
                    color: Colors.secondaryLabel
                }
                TextInput {
                    id: searchField
                    objectName: "presetSearchField"
                    x: searchSymbol.x + searchSymbol.width + 6
                    width: clearButton.x - 6 - x
                    anchors.verticalCenter: parent.verticalCenter
                    text: presets.searchText
                    onTextChanged: if (text !== presets.searchText) presets.searchText = text
                    Accessible.role: Accessible.EditableText
                    Accessible.ignored: !visible
                    Accessible.name: Strings.text("Presets.Search")
                    Accessible.description: Strings.text("Presets.Search.Placeholder")
                    font: Fonts.body
                    color: Colors.label
                    selectionColor: Colors.withOpacity(Colors.accent, 0.35)
                    selectedTextColor: Colors.label
                    selectByMouse: true
                    clip: true
                    activeFocusOnTab: true
                    inputMethodHints: Qt.ImhNoPredictiveText
                    Keys.onEscapePressed: screen.endSearch()
                    Keys.onDownPressed: screen.focusFirstRow()
                    onAccepted: screen.focusFirstRow()
                    TextEditMenu { target: searchField }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: searchField.text.length === 0 && !searchField.inputMethodComposing
                        text: Strings.text("Presets.Search.Placeholder")
                        font: searchField.font
                        color: Colors.tertiaryLabel
                    }
                }
                KitToolTip {
                    text: Strings.text("Presets.Search")
                    keys: KeyboardShortcuts.text("find")
                }
                // Clears the search (the field keeps the focus).
                Item {
                    id: clearButton
                    objectName: "clearSearchButton"
                    x: parent.width - width - 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22; height: 22
                    visible: searchField.text.length > 0
                    Accessible.role: Accessible.Button
                    Accessible.ignored: !visible
                    Accessible.name: Strings.text("Presets.Search.Clear")
                    Accessible.onPressAction: presets.searchText = ""
                    SymbolImage {
                        anchors.fill: parent
                        name: "xmark.circle.fill"
                        color: Colors.tertiaryLabel
                    }
                    TapHandler { onTapped: presets.searchText = "" }
                    KitToolTip { text: Strings.text("Presets.Search.Clear"); keys: KeyboardShortcuts.text("back").split(", ")[0] }
                }
            }
        }

        // Nothing found: says so, under the search.
        EmptyStateView {
            objectName: "noPresetsFound"
            x: list.cardMargin + 16
            width: parent.width - 2 * x
            visible: screen.nothingFound
            symbol: "magnifyingglass"
            title: Strings.text("Presets.Search.NoResults")
            description: Strings.text("Presets.Search.NoResultsText").arg(presets.searchText.trim())
        }

        ListSection {
            id: builtInSection
            objectName: "builtInSection"
            visible: presets.selectedTab === "visible" && presets.builtInPresets.count > 0
            accessibleListName: Strings.text("Accessibility.BuiltInPresets")

            Repeater {
                id: builtInRows
                model: presets.builtInPresets
                delegate: PresetSwipeRow {
                    required property int index
                    required property string presetId
                    required property string name
                    required displayName
                    required viewportCaption
                    required imageName
                    required imageUrl
                    id: builtInRow
                    objectName: "builtIn." + name
                    isFirstRow: index === 0
                    cardRadius: builtInSection.cardRadius
                    swipeGroup: openRows
                    actionText: Strings.text("Presets.Hide")
                    actionColor: Colors.gray
                    onActivated: byKeyboard => screen.openDetail(presetId, byKeyboard ? builtInRow : null)
                    onActionTriggered: presets.hide(index)
                    onContextMenuRequested: (x, y) => contextMenu.openFor(builtInRow, { list: "builtIn", id: presetId }, "hide", true, x, y)
                }
            }
        }

        ListSection {
            id: customSection
            objectName: "customSection"
            // A search that finds no custom preset leaves the section out.
            visible: presets.selectedTab === "visible" && (!screen.searching || presets.customPresets.count > 0)
            accessibleListName: Strings.text("Presets.Custom")

            header: Item {
                implicitHeight: Math.max(customLabel.implicitHeight, addButton.implicitHeight)
                Text {
                    id: customLabel
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - addButton.width - 12
                    text: Strings.text("Presets.Custom").toUpperCase()
                    Accessible.role: Accessible.Heading
                    Accessible.ignored: !visible
                    Accessible.name: Strings.text("Presets.Custom")
                    font: Fonts.footnote
                    color: Colors.secondaryLabel
                    elide: Text.ElideRight
                }
                Item {
                    id: addButton
                    objectName: "addPresetButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: addLabel.implicitWidth
                    implicitHeight: addLabel.implicitHeight
                    width: implicitWidth
                    height: implicitHeight
                    opacity: addArea.pressed ? 0.5 : 1
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: Strings.text("Shared.Add")
                    Accessible.description: Strings.text("ViewTitle.Presets.New")
                    Accessible.ignored: !visible
                    Accessible.onPressAction: screen.addPreset(addButton)
                    KitToolTip { text: Strings.text("ViewTitle.Presets.New"); keys: KeyboardShortcuts.text("new") }
                    Keys.onReturnPressed: screen.addPreset(addButton)
                    Keys.onEnterPressed: screen.addPreset(addButton)
                    Keys.onSpacePressed: screen.addPreset(addButton)

                    Row {
                        id: addLabel
                        spacing: 4
                        SymbolImage {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 14; height: 14
                            name: "plus"
                            color: Colors.accent
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Strings.text("Shared.Add")
                            font: Fonts.make(Fonts.footnoteSize, Font.DemiBold)
                            color: Colors.accent
                        }
                    }
                    FocusRing { target: addButton; inset: -4; radius: 6 }
                    MouseArea {
                        id: addArea
                        anchors.fill: parent
                        anchors.margins: -8
                        onClicked: screen.addPreset(addButton)
                    }
                }
            }

            Repeater {
                id: customRows
                model: presets.customPresets
                delegate: PresetSwipeRow {
                    required property int index
                    required property string presetId
                    required property string name
                    required displayName
                    required viewportCaption
                    required imageName
                    required imageUrl
                    id: customRow
                    objectName: "custom." + name
                    isFirstRow: index === 0
                    cardRadius: customSection.cardRadius
                    swipeGroup: openRows
                    actionText: Strings.text("Shared.Delete")
                    actionColor: Colors.red
                    actionDeletes: true
                    onActivated: byKeyboard => screen.openDetail(presetId, byKeyboard ? customRow : null)
                    onActionTriggered: byKeyboard => {
                        // The row goes: the focus moves on to the undo offer.
                        if (byKeyboard)
                            Qt.callLater(undoBar.focusButton)
                        screen.customIndexBeforeDelete = index
                        presets.deleteCustomAt(index)
                    }
                    onContextMenuRequested: (x, y) => contextMenu.openFor(customRow, { list: "custom", id: presetId }, "delete", true, x, y)
                }
            }

            ListCell {
                objectName: "emptyCustomPresets"
                visible: presets.customPresets.count === 0 && !screen.searching
                EmptyStateView {
                    symbol: "star.slash"
                    title: Strings.text("Presets.Custom.EmptyTitle")
                    description: Strings.text("Presets.Custom.EmptyText")
                }
            }
        }

        ListSection {
            id: hiddenSection
            objectName: "hiddenSection"
            visible: presets.selectedTab === "hidden" && presets.hiddenPresets.count > 0
            accessibleListName: Strings.text("Presets.Hidden")

            Repeater {
                id: hiddenRows
                model: presets.hiddenPresets
                delegate: PresetSwipeRow {
                    required property int index
                    required property string presetId
                    required property string name
                    required displayName
                    required imageName
                    required imageUrl
                    id: hiddenRow
                    objectName: "hidden." + name
                    isLink: false
                    secondaryStyle: true
                    accessibleNote: Strings.text("Presets.Hidden")
                    isFirstRow: index === 0
                    cardRadius: hiddenSection.cardRadius
                    swipeGroup: openRows
                    actionText: Strings.text("Presets.Unhide")
                    actionColor: Colors.accent
                    onActionTriggered: presets.unhide(index)
                    onContextMenuRequested: (x, y) => contextMenu.openFor(hiddenRow, { list: "hidden", id: presetId }, "unhide", false, x, y)
                }
            }
        }

        // Directly in the list, not on a card.
        EmptyStateView {
            objectName: "emptyHiddenPresets"
            x: list.cardMargin + 16
            width: parent.width - 2 * x
            visible: presets.selectedTab === "hidden" && presets.hiddenPresets.count === 0 && !screen.searching
            symbol: "eye"
            title: Strings.text("Presets.Hidden.EmptyTitle")
            description: Strings.text("Presets.Hidden.EmptyText")
        }
    }

    PresetContextMenu {
        id: contextMenu
        // The row may have moved while the menu was open: found again by id.
        // It goes from its list; the focus goes to the row in its place.
        onActionRequested: target => {
            let at = -1
            if (target.list === "builtIn") {
                at = presets.builtInPresets.indexOf(target.id)
                presets.hide(at)
                Qt.callLater(screen.focusRowAt, builtInRows, at)
            } else if (target.list === "custom") {
                at = presets.customPresets.indexOf(target.id)
                screen.customIndexBeforeDelete = at
                presets.deleteCustomAt(at)
                Qt.callLater(screen.focusRowAt, customRows, at)
            } else {
                at = presets.hiddenPresets.indexOf(target.id)
                presets.unhide(at)
                Qt.callLater(screen.focusRowAt, hiddenRows, at)
            }
        }
        onEditRequested: target => screen.edit(target.id, contextMenu.opener)
        onCopyRequested: target => presets.copyUserAgent(target.id)
    }

    UndoBar {
        id: undoBar
        objectName: "undoBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: screen.bottomInset + 12
        text: presets.undoText
        onUndoRequested: presets.undoDelete()
        // The offer went while it had the focus: on to the row in the
        // deleted one's place.
        onFocusLeaving: screen.focusRowAt(customRows, screen.customIndexBeforeDelete)
    }

    Component {
        id: detailScreen
        PresetDetailView {}
    }

    // The sheets cover the whole window, the tab bar included.
    Sheet {
        id: newSheet
        hasUnsavedEdits: contentItem !== null && contentItem.model.isEdited
        objectName: "newPresetSheet"
        parent: screen.Window.window ? screen.Window.window.contentItem : screen
        onShowingChanged: presets.isShowingNewPreset = showing
        content: Component {
            PresetEditorView {
                mode: "new"
                onDismissRequested: newSheet.dismiss()
            }
        }
    }
    // Editing from a row's context menu.
    Sheet {
        id: editSheet
        hasUnsavedEdits: contentItem !== null && contentItem.model.isEdited
        objectName: "editPresetSheet"
        property var editingPreset
        parent: screen.Window.window ? screen.Window.window.contentItem : screen
        content: Component {
            PresetEditorView {
                mode: "edit"
                editingPreset: editSheet.editingPreset
                onDismissRequested: editSheet.dismiss()
            }
        }
    }

    AlertDialog {
        id: saveErrorAlert
        objectName: "saveErrorAlert"
        parent: screen.Window.window ? screen.Window.window.contentItem : screen
        title: Strings.text("Error.SaveFailed.Title")
        message: presets.saveError
        onShowingChanged: if (!showing) presets.saveError = ""
    }
    AlertDialog {
        id: keptCopyAlert
        objectName: "keptCopyAlert"
        parent: screen.Window.window ? screen.Window.window.contentItem : screen
        title: Strings.text("Notice.UnreadablePresets.Title")
        message: Strings.text("Notice.UnreadablePresets.Message").arg(presets.keptCopy)
        onShowingChanged: if (!showing) presets.keptCopy = ""
    }
    // Ctrl+N adds a custom preset (the add button gets the focus after).
    Shortcut {
        sequences: KeyboardShortcuts.sequences("new")
        enabled: screen.visible && !newSheet.showing && !editSheet.showing
        onActivated: screen.addPreset(presets.selectedTab === "visible" ? addButton : null)
    }
    // Undo also from the keyboard.
    Shortcut {
        sequences: KeyboardShortcuts.sequences("undo")
        enabled: presets.canUndo && screen.visible && !newSheet.showing && !editSheet.showing
        onActivated: presets.undoDelete()
    }
    Connections {
        target: presets
        function onSaveErrorChanged() { saveErrorAlert.showing = presets.saveError !== "" }
        function onKeptCopyChanged() { keptCopyAlert.showing = presets.keptCopy !== "" }
        function onIsShowingNewPresetChanged() { newSheet.showing = presets.isShowingNewPreset }
    }
}
