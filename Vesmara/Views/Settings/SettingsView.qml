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
    readonly property alias globalSettingsScreen: globalSettingsScreen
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
                    // What is in force now: the user agent (one line) and the viewport.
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
                            objectName: "globalSummary"
                            width: parent.width
                            text: (settings.globalUserAgent.length > 0 ? settings.globalUserAgent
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

            header: Item {
                implicitHeight: Math.max(perSiteLabel.implicitHeight, addButton.implicitHeight)
                Text {
                    id: perSiteLabel
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - addButton.width - 12
                    text: Strings.text("UserAgent.PerSite").toUpperCase()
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
                    Accessible.name: Strings.text("Shared.Add")
                    Keys.onReturnPressed: settings.isShowingNewSiteSettingView = true
                    Keys.onEnterPressed: settings.isShowingNewSiteSettingView = true
                    Keys.onSpacePressed: settings.isShowingNewSiteSettingView = true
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
                        onClicked: settings.isShowingNewSiteSettingView = true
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
                    own: model.own
                    doesNothingKey: model.doesNothingKey
                    siteLimit: settings.siteSettings.siteLimit
                    isFirstRow: index === 0
                    cardRadius: sitesSection.cardRadius
                    horizontalSizeClass: screen.horizontalSizeClass
                    faviconLoader: settings.faviconLoader
                    swipeGroup: openRows
                    onEditRequested: settings.editSiteSetting(index)
                    onDeleteRequested: byKeyboard => {
                        // The row goes: the focus moves on to the undo offer.
                        if (byKeyboard || siteRow.activeFocus)
                            Qt.callLater(undoBar.focusButton)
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

    Component {
        id: globalSettingsScreen
        GlobalSettingsView {}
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
        onActivated: settings.isShowingNewSiteSettingView = true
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
        // Thrown away for good (a cancelled sheet keeps what was typed).
        onDiscarded: settings.newSiteSetting.clear()
        onShowingChanged: settings.isShowingNewSiteSettingView = showing
        content: Component {
            SiteSettingEditor {
                mode: "new"
                fields: settings.newSiteSetting
                validate: domain => settings.domainExists(domain)
                onDismissRequested: newSheet.dismiss()
            }
        }
    }
    Sheet {
        id: editSheet
        objectName: "editSiteSettingSheet"
        parent: screen.Window.window ? screen.Window.window.contentItem : screen
        detents: [Sheet.Detent.Medium, Sheet.Detent.Large]
        hasUnsavedEdits: settings.editingSiteSetting.isEdited
        presentsAsDialog: screen.horizontalSizeClass === "regular"
        onShowingChanged: settings.isShowingEditSiteSettingView = showing
        content: Component {
            SiteSettingEditor {
                mode: "edit"
                fields: settings.editingSiteSetting
                onDismissRequested: editSheet.dismiss()
            }
        }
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
