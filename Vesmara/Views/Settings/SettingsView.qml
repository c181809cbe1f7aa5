import QtQuick
import Vesmara.Platform
import Vesmara.Views

// The Settings tab's root screen: the way to the global settings, and the
// per-site list with its add and edit sheets.
//
// The list is the shared store's, read again whenever the tab is shown and
// watched while it is (see SettingsModel). A sheet commits when it closes:
// the model saves the entry if the editor set the save flag, however the
// sheet was closed.
NavigationScreen {
    id: screen

    // "regular", "compact" or "" (unknown).
    property string horizontalSizeClass: ""
    readonly property SettingsModel model: settings
    readonly property alias newSiteSettingSheet: newSheet
    readonly property alias editSiteSettingSheet: editSheet
    readonly property alias sitesSection: sitesSection
    readonly property alias siteRows: rows
    // The global settings screen, by address: read when it is first pushed.
    readonly property string globalSettingsScreen: Qt.resolvedUrl("GlobalSettingsView.qml")
    readonly property alias undoBar: undoBar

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
    // Opens the add sheet, which gives the focus back to `opener` (the add
    // button) when it closes.
    function addSite(opener) {
        newSheet.opener = opener || null
        settings.isShowingNewSiteSettingView = true
    }

    SettingsModel {
        id: settings
        services: appServices
        active: screen.navigationStack ? screen.navigationStack.visible : screen.visible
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
                onClicked: screen.navigationStack.push(globalSettingsScreen, { settings: settings })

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
                            text: (settings.globalPresetName.length > 0 ? settings.globalPresetName
                                   : settings.globalUserAgent.length > 0 ? settings.globalUserAgent
                                   : Strings.text("UserAgent.BrowserOwn"))
                                  + "  ·  " + Strings.text(settings.globalViewportNameKey)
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

            header: Item {
                implicitHeight: Math.max(perSiteLabel.implicitHeight, addButton.implicitHeight)
                Text {
                    id: perSiteLabel
                    anchors.verticalCenter: parent.verticalCenter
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
                    anchors.verticalCenter: parent.verticalCenter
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
            }

            Repeater {
                id: rows
                model: settings.siteSettings
                delegate: SiteSettingListRow {
                    id: siteRow
                    objectName: "siteSetting." + domain
                    domain: model.domain
                    userAgent: model.userAgent
                    viewport: model.viewport
                    viewportNameKey: model.viewportNameKey
                    own: model.own
                    doesNothingKey: model.doesNothingKey
                    siteLimit: settings.siteSettings.siteLimit
                    isFirstRow: index === 0
                    cardRadius: sitesSection.cardRadius
                    horizontalSizeClass: screen.horizontalSizeClass
                    faviconLoader: settings.faviconLoader
                    swipeGroup: openRows
                    onEditRequested: {
                        // The sheet gives the focus back to this row.
                        editSheet.opener = siteRow
                        screen.editedRowIndex = index
                        settings.editSiteSetting(index)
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
                        settings.deleteSiteSetting(siteRow.domain)
                    }
                }
            }

            ListCell {
                objectName: "emptySiteSettings"
                visible: settings.siteSettings.count === 0
                EmptySiteSettingsView {}
            }
        }
    }

    UndoBar {
        id: undoBar
        objectName: "undoBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: screen.bottomInset + 12
        text: settings.deletedDomains.length === 1
              ? Strings.text("SiteSettings.Deleted").arg(settings.deletedDomains[0])
              : settings.deletedDomains.length > 1
                ? Strings.text("SiteSettings.DeletedCount").arg(settings.deletedDomains.length) : ""
        // The offer went while it had the focus: on to the row in the
        // deleted one's place.
        onFocusLeaving: screen.focusRowAt(screen.rowIndexBeforeDelete)
        onUndoRequested: {
            // Undone from the keyboard: the focus goes to the row put back.
            const domain = settings.deletedDomains[settings.deletedDomains.length - 1]
            let fromKeyboard = false
            for (let item = Window.activeFocusItem; item; item = item.parent)
                fromKeyboard = fromKeyboard || item === undoBar
            settings.undoDelete()
            if (fromKeyboard)
                screen.focusRow(domain)
        }
    }

    // Ctrl+N adds a site; undo puts back what was deleted.
    Shortcut {
        sequences: [StandardKey.New]
        enabled: screen.visible && !newSheet.showing && !editSheet.showing
        onActivated: screen.addSite(null)
    }
    Shortcut {
        sequences: [StandardKey.Undo]
        enabled: settings.canUndo && screen.visible && !newSheet.showing && !editSheet.showing
        onActivated: settings.undoDelete()
    }

    // The sheets cover the whole window, the tab bar included.
    Sheet {
        id: newSheet
        objectName: "newSiteSettingSheet"
        parent: screen.Window.window ? screen.Window.window.contentItem : screen
        detents: [Sheet.Detent.Medium, Sheet.Detent.Large]
        hasUnsavedEdits: settings.newSiteSetting.isEdited
        presentsAsDialog: screen.horizontalSizeClass === "regular"
        title: Strings.text("ViewTitle.SiteSettings.New")
        // Thrown away for good (a cancelled sheet keeps what was typed).
        onDiscarded: settings.newSiteSetting.clear()
        onShowingChanged: settings.isShowingNewSiteSettingView = showing
        // The editor (and all it is made of) is read when a sheet first opens.
        contentSource: Qt.resolvedUrl("SiteSettingEditor.qml")
        contentProperties: ({ mode: "new", fields: settings.newSiteSetting,
                              validate: domain => settings.domainExists(domain) })
    }
    Sheet {
        id: editSheet
        objectName: "editSiteSettingSheet"
        parent: screen.Window.window ? screen.Window.window.contentItem : screen
        detents: [Sheet.Detent.Medium, Sheet.Detent.Large]
        hasUnsavedEdits: settings.editingSiteSetting.isEdited
        presentsAsDialog: screen.horizontalSizeClass === "regular"
        title: Strings.text("ViewTitle.SiteSettings.Edit")
        // The row the sheet was opened from went (another writer removed
        // it): the row of the domain as saved, else the one in its place.
        focusFallback: () => {
            const domain = settings.editingSiteSetting.domain
            for (let i = 0; i < rows.count; ++i)
                if (rows.itemAt(i) && rows.itemAt(i).domain === domain)
                    return rows.itemAt(i)
            return screen.rowAt(screen.editedRowIndex)
        }
        onShowingChanged: settings.isShowingEditSiteSettingView = showing
        contentSource: Qt.resolvedUrl("SiteSettingEditor.qml")
        contentProperties: ({ mode: "edit", fields: settings.editingSiteSetting })
    }
    // A change the store refused: say why (the screen shows what is stored).
    AlertDialog {
        id: saveErrorAlert
        objectName: "saveErrorAlert"
        parent: screen.Window.window ? screen.Window.window.contentItem : screen
        title: Strings.text("Error.SaveFailed.Title")
        message: settings.saveError
        onShowingChanged: if (!showing) settings.saveError = ""
    }
    AlertDialog {
        id: keptCopyAlert
        objectName: "keptCopyAlert"
        parent: screen.Window.window ? screen.Window.window.contentItem : screen
        title: Strings.text("Notice.UnreadableSites.Title")
        message: Strings.text("Notice.UnreadableSites.Message").arg(settings.keptCopy)
        onShowingChanged: if (!showing) settings.keptCopy = ""
    }
    Connections {
        target: settings
        function onSaveErrorChanged() { saveErrorAlert.showing = settings.saveError !== "" }
        function onKeptCopyChanged() { keptCopyAlert.showing = settings.keptCopy !== "" }
        function onIsShowingNewSiteSettingViewChanged() { newSheet.showing = settings.isShowingNewSiteSettingView }
        function onIsShowingEditSiteSettingViewChanged() { editSheet.showing = settings.isShowingEditSiteSettingView }
    }
}
