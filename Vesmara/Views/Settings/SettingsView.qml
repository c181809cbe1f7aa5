import QtQuick
import Brevant
import Vesmara.Platform
import Vesmara.Views

// The Settings tab's root screen: the way to the global settings
// (GlobalSettingsModel), and the per-site list (SiteListModel) with its
// search, its order and its add and edit sheets.
//
// Both are the shared store's, read again whenever the tab is shown and
// watched while it is (StoreWatch). A sheet's entry is stored when the user
// confirms it in the editor, which closes the sheet only once the service
// took it; a sheet closed any other way stores nothing and keeps what was
// typed for the next time it opens.
NavigationScreen {
    id: screen

    // "regular", "compact" or "" (unknown).
    property string horizontalSizeClass: ""
    readonly property SiteListModel model: sites
    readonly property GlobalSettingsModel globalModel: globalSettings
    readonly property alias searchBar: searchBar
    readonly property alias newSiteSettingSheet: newSheet
    readonly property alias editSiteSettingSheet: editSheet
    readonly property alias sitesSection: sitesSection
    readonly property alias siteRows: rows
    // The global settings screen, by address: read when it is first pushed.
    readonly property string globalSettingsScreen: Qt.resolvedUrl("GlobalSettingsView.qml")
    readonly property alias undoBar: undoBar
    readonly property alias containersSection: containersSection

    title: Strings.text("ViewTitle.Settings")

    // Gives the keyboard focus to the row of the domain.
    function focusRow(domain) {
        for (let i = 0; i < rows.count; ++i) {
            const row = rows.itemAt(i)
            if (row && row.domain === domain) {
                row.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }
    // Gives the keyboard focus to the row now at `index` (the one that took
    // the place of a row that went), the last row, or the add button when
    // the list is empty.
    function focusRowAt(index) {
        const row = rowAt(index)
        if (row)
            row.forceActiveFocus(Qt.TabFocusReason)
        else
            addButton.forceActiveFocus(Qt.TabFocusReason)
    }
    function rowAt(index) {
        return rows.count > 0 ? rows.itemAt(Math.max(0, Math.min(index, rows.count - 1))) : null
    }
    // Where the last deleted row was, for the focus once the undo offer
    // goes, and where the row being edited is.
    property int rowIndexBeforeDelete: 0
    property int editedRowIndex: 0
    // The domain the edit sheet's entry was stored with: a changed domain
    // makes a new row (rows go by domain), which takes the focus back when
    // the sheet closes. The draft itself is cleared by then.
    property string savedEditDomain: ""
    // Opens the add sheet, which gives the focus back to `opener` (the add
    // button) when it closes.
    function addSite(opener) {
        newSheet.opener = opener || null
        sites.isShowingNewSiteSettingView = true
    }
    // Ctrl+F: the search field over the per-site list takes the focus.
    function startSearch() {
        if (screen.navigationStack && screen.navigationStack.currentScreen !== screen)
            return
        searchBar.startSearch()
    }
    // From the search field back to the list: its first row, else the add
    // button.
    function leaveSearch() {
        screen.focusRowAt(0)
    }

    GlobalSettingsModel {
        id: globalSettings
        services: appServices
    }
    SiteListModel {
        id: sites
        services: appServices
    }
    StoreWatch {
        id: storeWatch
        services: appServices
        active: screen.navigationStack ? screen.navigationStack.visible : screen.visible
        onReadRequested: {
            globalSettings.refresh()
            sites.refresh()
        }
    }

    // Rows share this so that opening one closes another.
    QtObject {
        id: openRows
        property Item openRow: null
    }

    GroupedList {
        id: list
        objectName: "settingsList"
        anchors.fill: parent
        scrollContentBackgroundHidden: true
        bottomPadding: 32 + screen.bottomInset + (undoBar.shown ? undoBar.height + 16 : 0)
        onMovementStarted: {
            Qt.inputMethod.hide()
            screen.forceActiveFocus()
            openRows.openRow = null
        }

        ListSection {
            ListCell {
                id: globalLink
                objectName: "globalSettingsLink"
                accessory: ListCell.Disclosure
                accessibleName: Strings.text("ViewTitle.GlobalSettings")
                Accessible.description: globalSummary.text
                onClicked: screen.navigationStack.push(globalSettingsScreen, { settings: globalSettings })

                Item {
                    implicitHeight: Math.max(globeIcon.height, globalTexts.implicitHeight)
                    SymbolImage {
                        id: globeIcon
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22; height: 22
                        name: "globe"
                        color: Colors.accent
                    }
                    // What is in force now: the preset's name when the user
                    // agent is a preset's, else the user agent (one line),
                    // and the viewport.
                    Column {
                        id: globalTexts
                        x: 36
                        width: parent.width - x
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            id: globalLabel
                            width: parent.width
                            text: Strings.text("ViewTitle.GlobalSettings")
                            font: Fonts.body
                            color: Colors.label
                            elide: Text.ElideRight
                        }
                        Text {
                            id: globalSummary
                            objectName: "globalSummary"
                            width: parent.width
                            text: (globalSettings.globalPresetName.length > 0 ? globalSettings.globalPresetName
                                   : globalSettings.globalUserAgent.length > 0 ? globalSettings.globalUserAgent
                                   : Strings.text("UserAgent.BrowserOwn"))
                                  + "  ·  " + Strings.text(globalSettings.globalViewportNameKey)
                            font: Fonts.footnote
                            color: Colors.secondaryLabel
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                        }
                    }
                }
            }
        }

        ListSection {
            id: sitesSection
            objectName: "sitesSection"

            accessibleListName: Strings.text("UserAgent.PerSite")

            // The heading with the add button, and under it (once there is a
            // site to look for) the search field and the order.
            header: Item {
                id: sitesHeader
                readonly property real lineHeight: Math.max(perSiteLabel.implicitHeight, addButton.implicitHeight)
                implicitHeight: lineHeight + (searchBar.visible ? searchBar.implicitHeight + 10 : 0)
                Text {
                    id: perSiteLabel
                    y: Math.round((sitesHeader.lineHeight - height) / 2)
                    width: parent.width - addButton.width - 12
                    text: Strings.text("UserAgent.PerSite").toUpperCase()
                    Accessible.role: Accessible.Heading
                    Accessible.ignored: !visible
                    Accessible.name: Strings.text("UserAgent.PerSite")
                    font: Fonts.footnote
                    color: Colors.secondaryLabel
                    elide: Text.ElideRight
                }
                Item {
                    id: addButton
                    objectName: "addSiteSettingButton"
                    anchors.right: parent.right
                    y: Math.round((sitesHeader.lineHeight - height) / 2)
                    implicitWidth: addLabel.implicitWidth
                    implicitHeight: addLabel.implicitHeight
                    width: implicitWidth
                    height: implicitHeight
                    opacity: addArea.pressed ? 0.5 : 1
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.ignored: !visible
                    Accessible.name: Strings.text("Shared.Add")
                    Accessible.description: Strings.text("ViewTitle.SiteSettings.New")
                    Accessible.onPressAction: screen.addSite(addButton)
                    KitToolTip { text: Strings.text("ViewTitle.SiteSettings.New"); keys: KeyboardShortcuts.text("new") }
                    Keys.onReturnPressed: screen.addSite(addButton)
                    Keys.onEnterPressed: screen.addSite(addButton)
                    Keys.onSpacePressed: screen.addSite(addButton)
                    FocusRing { target: addButton; inset: -4; radius: 6 }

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
                    MouseArea {
                        id: addArea
                        anchors.fill: parent
                        anchors.margins: -8
                        onClicked: screen.addSite(addButton)
                    }
                }
                SiteSearchBar {
                    id: searchBar
                    objectName: "siteSearchBar"
                    y: sitesHeader.lineHeight + 10
                    width: parent.width
                    visible: sites.siteSettings.count > 0
                    siteList: sites
                    onLeaveRequested: screen.leaveSearch()
                }
            }

            Repeater {
                id: rows
                model: sites.shownSites
                delegate: SiteSettingListRow {
                    id: siteRow
                    objectName: "siteSetting." + domain
                    domain: model.domain
                    userAgent: model.userAgent
                    viewport: model.viewport
                    viewportNameKey: model.viewportNameKey
                    own: model.own
                    doesNothingKey: model.doesNothingKey
                    siteLimit: sites.siteSettings.siteLimit
                    isFirstRow: index === 0
                    cardRadius: sitesSection.cardRadius
                    horizontalSizeClass: screen.horizontalSizeClass
                    faviconLoader: sites.faviconLoader
                    swipeGroup: openRows
                    onEditRequested: {
                        // The sheet gives the focus back to this row.
                        editSheet.opener = siteRow
                        screen.editedRowIndex = index
                        sites.editSiteSetting(index)
                    }
                    onDeleteRequested: (byKeyboard, fromMenu) => {
                        // The row goes: the focus moves on to the undo offer
                        // (from a key), or to the row that takes its place
                        // (from the row's menu).
                        const at = index
                        if (fromMenu)
                            Qt.callLater(screen.focusRowAt, at)
                        else if (byKeyboard || siteRow.activeFocus)
                            Qt.callLater(undoBar.focusButton)
                        screen.rowIndexBeforeDelete = at
                        sites.deleteSiteSetting(siteRow.domain)
                    }
                }
            }

            ListCell {
                objectName: "emptySiteSettings"
                visible: sites.siteSettings.count === 0
                EmptySiteSettingsView {}
            }
            // A search that matches none of the listed sites.
            ListCell {
                objectName: "noSiteMatches"
                visible: sites.siteSettings.count > 0 && sites.shownSites.count === 0
                Text {
                    text: Strings.text("SiteSettings.Search.NoMatch").arg(sites.searchText)
                    Accessible.role: Accessible.StaticText
                    Accessible.ignored: !visible
                    Accessible.name: text
                    font: Fonts.body
                    color: Colors.secondaryLabel
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
            }
        }

        // Firefox's containers: a section of its own, with its own model.
        ContainerSettingsSection {
            id: containersSection
            active: storeWatch.active
            horizontalSizeClass: screen.horizontalSizeClass
            otherUndoPending: sites.canUndo
        }
    }

    UndoBar {
        id: undoBar
        objectName: "undoBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: screen.bottomInset + 12
        text: sites.deletedDomains.length === 1
              ? Strings.text("SiteSettings.Deleted").arg(sites.deletedDomains[0])
              : sites.deletedDomains.length > 1
                ? Strings.text("SiteSettings.DeletedCount").arg(sites.deletedDomains.length) : ""
        // The offer went while it had the focus: on to the row in the
        // deleted one's place.
        onFocusLeaving: screen.focusRowAt(screen.rowIndexBeforeDelete)
        onUndoRequested: {
            // Undone from the keyboard: the focus goes to the row put back.
            const domain = sites.deletedDomains[sites.deletedDomains.length - 1]
            let fromKeyboard = false
            for (let item = Window.activeFocusItem; item; item = item.parent)
                fromKeyboard = fromKeyboard || item === undoBar
            sites.undoDelete()
            if (fromKeyboard)
                screen.focusRow(domain)
        }
    }

    // Ctrl+N adds a site; undo puts back what was deleted. The window's
    // Ctrl+F calls startSearch().
    Shortcut {
        sequences: KeyboardShortcuts.sequences("new")
        enabled: screen.visible && !newSheet.showing && !editSheet.showing
        onActivated: screen.addSite(null)
    }
    Shortcut {
        sequences: KeyboardShortcuts.sequences("undo")
        enabled: sites.canUndo && screen.visible && !newSheet.showing && !editSheet.showing
        onActivated: sites.undoDelete()
    }

    // The sheets cover the whole window, the tab bar included.
    Sheet {
        id: newSheet
        objectName: "newSiteSettingSheet"
        parent: screen.Window.window ? screen.Window.window.contentItem : screen
        detents: [Sheet.Detent.Medium, Sheet.Detent.Large]
        hasUnsavedEdits: sites.newSiteSetting.isEdited
        presentsAsDialog: screen.horizontalSizeClass === "regular"
        title: Strings.text("ViewTitle.SiteSettings.New")
        // Thrown away for good (a cancelled sheet keeps what was typed).
        onDiscarded: sites.newSiteSetting.clear()
        onShowingChanged: sites.isShowingNewSiteSettingView = showing
        // The editor (and all it is made of) is read when a sheet first opens.
        contentSource: Qt.resolvedUrl("SiteSettingEditor.qml")
        contentProperties: ({ mode: "new", fields: sites.newSiteSetting })
    }
    Sheet {
        id: editSheet
        objectName: "editSiteSettingSheet"
        parent: screen.Window.window ? screen.Window.window.contentItem : screen
        detents: [Sheet.Detent.Medium, Sheet.Detent.Large]
        hasUnsavedEdits: sites.editingSiteSetting.isEdited
        presentsAsDialog: screen.horizontalSizeClass === "regular"
        title: Strings.text("ViewTitle.SiteSettings.Edit")
        // The row the sheet was opened from went (its domain was changed, or
        // another writer removed it): the row of the domain as saved, else
        // the one in its place.
        focusFallback: () => {
            const domain = screen.savedEditDomain !== "" ? screen.savedEditDomain : sites.editingSiteSetting.domain
            for (let i = 0; i < rows.count; ++i)
                if (rows.itemAt(i) && rows.itemAt(i).domain === domain)
                    return rows.itemAt(i)
            return screen.rowAt(screen.editedRowIndex)
        }
        onShowingChanged: sites.isShowingEditSiteSettingView = showing
        contentSource: Qt.resolvedUrl("SiteSettingEditor.qml")
        contentProperties: ({ mode: "edit", fields: sites.editingSiteSetting })
    }
    // A change the store refused: say why (the screen shows what is stored).
    // The list's reason first, the global settings' when it has none.
    AlertDialog {
        id: saveErrorAlert
        objectName: "saveErrorAlert"
        parent: screen.Window.window ? screen.Window.window.contentItem : screen
        title: Strings.text("Error.SaveFailed.Title")
        message: sites.saveError !== "" ? sites.saveError : globalSettings.saveError
        onShowingChanged: if (!showing) {
            sites.saveError = ""
            globalSettings.saveError = ""
        }
    }
    AlertDialog {
        id: keptCopyAlert
        objectName: "keptCopyAlert"
        parent: screen.Window.window ? screen.Window.window.contentItem : screen
        title: Strings.text("Notice.UnreadableSites.Title")
        message: Strings.text("Notice.UnreadableSites.Message").arg(sites.keptCopy)
        onShowingChanged: if (!showing) sites.keptCopy = ""
    }
    Connections {
        target: sites
        function onSaveErrorChanged() { saveErrorAlert.showing = sites.saveError !== "" || globalSettings.saveError !== "" }
        function onKeptCopyChanged() { keptCopyAlert.showing = sites.keptCopy !== "" }
        function onIsShowingNewSiteSettingViewChanged() { newSheet.showing = sites.isShowingNewSiteSettingView }
        function onIsShowingEditSiteSettingViewChanged() {
            if (sites.isShowingEditSiteSettingView)
                screen.savedEditDomain = ""
            editSheet.showing = sites.isShowingEditSiteSettingView
        }
    }
    Connections {
        target: sites.editingSiteSetting
        function onShouldSaveChanged() {
            if (sites.editingSiteSetting.shouldSave)
                screen.savedEditDomain = sites.editingSiteSetting.domain
        }
    }
    Connections {
        target: globalSettings
        function onSaveErrorChanged() { saveErrorAlert.showing = sites.saveError !== "" || globalSettings.saveError !== "" }
    }
}
