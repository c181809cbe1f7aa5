import QtQuick
import QtQuick.Controls
import Brevant
import Vesmara.Platform
import Vesmara.Views

// The More tab's root screen: the pending preset updates (applied one by
// one or all at once), a new version check on demand, the extension's
// automatic refresh, the settings file (export, import, backups), and the
// links to the source code and the attributions.
//
// A check is started by pulling the list down (mouse or touch), by the
// header's "Check for Updates", or by F5 / Ctrl+R while the screen is
// shown; all three run the app's one version check, and the loading pill
// shows until it ends. Sources it could not read are named under the list.
NavigationScreen {
    id: screen

    readonly property MoreModel model: more
    readonly property alias list: list
    readonly property alias updateRows: updateRows
    readonly property alias undoBar: undoBar
    readonly property alias checkFailedCell: checkFailedCell
    readonly property alias loadingPill: pill
    readonly property alias attributionsScreen: attributionsScreen
    readonly property alias transferActions: transferActions
    // How far the list is pulled below its top, and how far starts a check.
    readonly property real pullDistance: Math.max(0, list.originY - list.topMargin - list.contentY)
    readonly property real pullThreshold: 64

    title: Strings.text("ViewTitle.More")

    MoreModel {
        id: more
        services: appServices
    }
    Binding {
        target: more.pendingUpdates
        property: "markColor"
        value: "" + Colors.accent
    }
    readonly property string updateAllAlsoUpdatesText: more.updateAllAlsoUpdates.map(
        name => name === "" ? Strings.text("More.PresetUpdates.AllSites") : name).join(", ")

    // Back on this screen (first shown, or coming back from a pushed one):
    // the keyboard works here, from the item that had the focus before, if
    // the stack gave it back. Focus outside the tab (on the tab bar) stays
    // where it is.
    StackView.onActivated: {
        const stack = screen.navigationStack
        const window = screen.Window.window
        const focused = screen.Window.activeFocusItem
        const nowhere = !focused || (window !== null && focused === window.contentItem)
        if (!stack || (!stack.focusIsIn(screen) && (nowhere || stack.focusIsIn(stack.parent || stack))))
            list.forceActiveFocus()
    }

    // A check that ended says what it found.
    Announcement {
        id: checkResult
        objectName: "checkResult"
    }
    Connections {
        target: more
        function onIsCheckingChanged() {
            if (more.isChecking || !screen.visible)
                return
            checkResult.say(more.pendingUpdates.count > 0
                            ? Strings.text("Accessibility.UpdatesFound").arg(more.pendingUpdates.count)
                            : Strings.text("More.PresetUpdates.NoUpdates"))
        }
    }

    Shortcut {
        sequences: KeyboardShortcuts.sequences("refresh")
        enabled: screen.visible
        onActivated: more.checkForUpdates()
    }
    // Undo puts back what the last Update or Update All changed.
    Shortcut {
        sequences: KeyboardShortcuts.sequences("undo")
        enabled: more.canUndo && screen.visible && !saveErrorAlert.showing
        onActivated: more.undoApply()
    }

    GroupedList {
        id: list
        objectName: "moreList"
        anchors.fill: parent
        scrollContentBackgroundHidden: true
        bottomPadding: 32 + screen.bottomInset + (undoBar.shown ? undoBar.height + 16 : 0)
        boundsBehavior: Flickable.DragOverBounds
        focus: true
        // Let go far enough down: check again.
        onDragEnded: if (screen.pullDistance >= screen.pullThreshold) more.checkForUpdates()

        ListSection {
            id: updatesSection
            objectName: "updatesSection"

            header: Item {
                implicitHeight: Math.max(updatesTitle.implicitHeight, checkButton.implicitHeight)
                Text {
                    id: updatesTitle
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - headerButtons.width - 12)
                    text: Strings.text("More.PresetUpdates").toUpperCase()
                    Accessible.role: Accessible.Heading
                    Accessible.ignored: !visible
                    Accessible.name: Strings.text("More.PresetUpdates")
                    font: Fonts.footnote
                    color: Colors.secondaryLabel
                    elide: Text.ElideRight
                }
                Row {
                    id: headerButtons
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 16
                    MoreHeaderButton {
                        id: checkButton
                        objectName: "checkForUpdatesButton"
                        text: Strings.text("More.PresetUpdates.CheckForUpdates")
                        // Pressed during a check, it waits for that check.
                        dimmed: more.isChecking
                        onClicked: more.checkForUpdates()
                        KitToolTip { keys: KeyboardShortcuts.text("refresh") }
                    }
                    MoreHeaderButton {
                        id: updateAllButton
                        objectName: "updateAllButton"
                        // Downgrades are not part of Update All.
                        visible: more.pendingUpdates.updateAllCount > 0
                        text: Strings.text("More.PresetUpdates.UpdateAll")
                        font: Fonts.make(Fonts.subheadlineSize, Font.DemiBold)
                        onClicked: {
                            const hadFocus = activeFocus
                            more.applyAllUpdates()
                            // The button is gone with the updates: the keyboard
                            // goes on from the check button.
                            if (hadFocus && !visible)
                                checkButton.forceActiveFocus()
                        }
                    }
                }
            }
            footerText: [more.pendingUpdates.updateAllCount > 1 && screen.updateAllAlsoUpdatesText.length > 0
                             ? Strings.text("More.PresetUpdates.UpdateAllAlsoUpdates").arg(screen.updateAllAlsoUpdatesText) : "",
                         more.failedSources.length > 0 && !more.checkFailed
                             ? Strings.text("More.PresetUpdates.CouldNotReach").arg(more.failedSources) : "",
                         more.rejectedVersions.length > 0
                             ? Strings.text("More.PresetUpdates.NotUsed").arg(more.rejectedVersions) : ""]
                        .filter(line => line.length > 0).join("\n")

            // Every source failed: said first, the updates found before kept
            // below it.
            ListCell {
                id: checkFailedCell
                objectName: "checkFailed"
                visible: more.checkFailed
                Accessible.role: Accessible.StaticText
                Accessible.name: Strings.text("More.PresetUpdates.CheckFailed") + ". " + more.checkFailures
                Item {
                    implicitHeight: failedRow.implicitHeight + 2 * 12
                    Row {
                        id: failedRow
                        x: 16
                        y: 12
                        width: parent.width - 32
                        spacing: 12
                        SymbolImage {
                            id: failedIcon
                            width: 28
                            height: 28
                            name: "exclamationmark.triangle.fill"
                            color: Colors.orange
                        }
                        Column {
                            width: parent.width - failedIcon.width - parent.spacing
                            spacing: 2
                            Text {
                                objectName: "checkFailedTitle"
                                width: parent.width
                                text: Strings.text("More.PresetUpdates.CheckFailed")
                                font: Fonts.make(Fonts.bodySize, Font.DemiBold)
                                color: Colors.label
                                wrapMode: Text.Wrap
                            }
                            Text {
                                objectName: "checkFailedSources"
                                width: parent.width
                                text: more.checkFailures
                                textFormat: Text.PlainText
                                font: Fonts.caption
                                color: Colors.secondaryLabel
                                wrapMode: Text.Wrap
                            }
                            Text {
                                objectName: "checkFailedKept"
                                width: parent.width
                                text: Strings.text(more.pendingUpdates.count > 0 ? "More.PresetUpdates.CheckFailed.Kept"
                                                                                 : "More.PresetUpdates.CheckFailed.None")
                                font: Fonts.caption
                                color: Colors.secondaryLabel
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }

            ListView {
                id: updateRows
                objectName: "updateRows"
                width: parent ? parent.width : 0
                height: contentHeight
                visible: more.pendingUpdates.count > 0
                interactive: false
                model: more.pendingUpdates
                delegate: PresetUpdateRow {
                    required property int index
                    objectName: "updateRow." + presetName
                    width: updateRows.width
                    showsSeparator: index < updateRows.count - 1
                    onUpdateRequested: {
                        const hadFocus = updateButton.activeFocus
                        const at = index
                        more.applyUpdate(presetName)
                        if (hadFocus)
                            screen.focusUpdateButton(at)
                    }
                }
                remove: Transition {
                    NumberAnimation { property: "opacity"; to: 0; duration: 200 }
                }
                displaced: Transition {
                    NumberAnimation { property: "y"; duration: 250; easing.type: Easing.OutCubic }
                }
                Behavior on height { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
            }

            ListCell {
                objectName: "noUpdates"
                visible: more.pendingUpdates.count === 0 && !more.checkFailed
                Item {
                    implicitHeight: emptyColumn.implicitHeight + 2 * 24
                    Column {
                        id: emptyColumn
                        width: parent.width
                        y: 24
                        SymbolImage {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 44
                            height: 44
                            name: "checkmark.circle"
                            color: Colors.secondaryLabel
                        }
                        Item { width: 1; height: 12 }
                        Text {
                            objectName: "noUpdatesTitle"
                            width: parent.width
                            text: Strings.text("More.PresetUpdates.NoUpdates")
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            Accessible.ignored: !visible
                            font: Fonts.make(Fonts.title3Size, Font.Bold)
                            color: Colors.label
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                        }
                        Item { width: 1; height: 6 }
                        Text {
                            objectName: "noUpdatesDescription"
                            width: parent.width
                            text: Strings.text("More.PresetUpdates.NoUpdates.Description")
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            Accessible.ignored: !visible
                            font: Fonts.subheadline
                            color: Colors.secondaryLabel
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }

        // Automatic updates: the switch, and what the runs did.
        ListSection {
            objectName: "automaticUpdatesSection"
            footerText: [Strings.text("More.AutomaticUpdates.Description")]
                        .concat(more.automaticUpdateHistory.length > 0
                                ? [Strings.text("More.AutomaticUpdates.History")].concat(more.automaticUpdateHistory.slice(0, 5))
                                : []).join("\n")
            ListCell {
                objectName: "automaticUpdatesRow"
                Item {
                    implicitHeight: Math.max(automaticUpdatesLabel.implicitHeight, automaticUpdatesSwitch.implicitHeight)
                    Text {
                        id: automaticUpdatesLabel
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - automaticUpdatesSwitch.width - 12
                        text: Strings.text("More.AutomaticUpdates")
                        font: Fonts.body
                        color: Colors.label
                        elide: Text.ElideRight
                    }
                    MoreSwitch {
                        id: automaticUpdatesSwitch
                        objectName: "automaticUpdatesSwitch"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        checked: more.isAutomaticUpdatesEnabled
                        Accessible.name: automaticUpdatesLabel.text
                        onToggled: on => more.isAutomaticUpdatesEnabled = on
                    }
                }
            }
        }

        ListSection {
            objectName: "generalSection"
            headerText: Strings.text("More.General")
            footerText: Strings.text("More.AutoRefresh.Description")

            ListCell {
                objectName: "autoRefreshRow"
                Item {
                    implicitHeight: Math.max(autoRefreshLabel.implicitHeight, autoRefreshSwitch.implicitHeight)
                    Text {
                        id: autoRefreshLabel
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - autoRefreshSwitch.width - 12
                        text: Strings.text("More.AutoRefresh")
                        font: Fonts.body
                        color: Colors.label
                        elide: Text.ElideRight
                    }
                    MoreSwitch {
                        id: autoRefreshSwitch
                        objectName: "autoRefreshSwitch"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        checked: more.isAutoRefreshEnabled
                        Accessible.name: autoRefreshLabel.text
                        onToggled: on => more.isAutoRefreshEnabled = on
                    }
                }
            }
        }

        SettingsTransferSection {
            actions: transferActions
        }

        ListSection {
            objectName: "linksSection"

            ListCell {
                id: sourceCodeLink
                drawsFocusRing: false
                objectName: "sourceCodeLink"
                interactive: true
                activeFocusOnTab: true
                Accessible.role: Accessible.Link
                Accessible.name: Strings.text("More.SourceCode") + " " + more.sourceRepositoryName
                onClicked: more.openSourceRepository()
                Keys.onReturnPressed: more.openSourceRepository()
                Keys.onEnterPressed: more.openSourceRepository()
                Keys.onSpacePressed: more.openSourceRepository()
                Item {
                    implicitHeight: sourceCodeLabel.implicitHeight
                    Text {
                        id: sourceCodeLabel
                        text: Strings.text("More.SourceCode")
                        font: Fonts.body
                        color: Colors.label
                    }
                    Text {
                        objectName: "repositoryName"
                        anchors.right: parent.right
                        width: Math.min(implicitWidth, parent.width - sourceCodeLabel.implicitWidth - 12)
                        text: more.sourceRepositoryName
                        font: Fonts.body
                        color: Colors.secondaryLabel
                        horizontalAlignment: Text.AlignRight
                        elide: Text.ElideMiddle
                    }
                    MoreFocusRing { target: sourceCodeLink; anchors.margins: -8 }
                }
            }
            ListCell {
                id: attributionsLink
                drawsFocusRing: false
                objectName: "attributionsLink"
                accessory: ListCell.Disclosure
                activeFocusOnTab: true
                Accessible.role: Accessible.Link
                Accessible.name: Strings.text("More.Attribution")
                onClicked: screen.showAttributions()
                Keys.onReturnPressed: screen.showAttributions()
                Keys.onEnterPressed: screen.showAttributions()
                Keys.onSpacePressed: screen.showAttributions()
                Item {
                    implicitHeight: attributionsLabel.implicitHeight
                    Text {
                        id: attributionsLabel
                        text: Strings.text("More.Attribution")
                        font: Fonts.body
                        color: Colors.label
                    }
                    MoreFocusRing { target: attributionsLink; anchors.margins: -8 }
                }
            }
        }
    }

    // After a row went by keyboard: the keyboard goes on from the row that
    // took its place (or the one above it), or from the check button.
    function focusUpdateButton(row) {
        updateRows.forceLayout()
        const count = more.pendingUpdates.count
        const next = count > 0 ? updateRows.itemAtIndex(Math.min(row, count - 1)) : null
        if (next)
            next.updateButton.forceActiveFocus()
        else
            checkButton.forceActiveFocus()
    }

    function showAttributions() {
        if (screen.navigationStack)
            screen.navigationStack.push(attributionsScreen)
    }

    // Keeps the control that gets the keyboard focus in view.
    Connections {
        target: screen.Window.window
        enabled: screen.visible
        function onActiveFocusItemChanged() {
            const item = screen.Window.activeFocusItem
            let inList = item
            while (inList && inList !== list.contentItem)
                inList = inList.parent
            if (!inList || item === list)
                return
            const top = item.mapToItem(list.contentItem, 0, 0).y - 16
            const bottom = top + item.height + 32
            const visibleHeight = list.height - screen.bottomInset
            if (top < list.contentY)
                list.contentY = Math.max(list.originY, top)
            else if (bottom > list.contentY + visibleHeight)
                list.contentY = Math.min(list.originY + list.contentHeight - visibleHeight, bottom - visibleHeight)
        }
    }

    // Pulled down: an arrow that turns with the pull and, once far enough,
    // says so by filling in.
    Item {
        objectName: "pullIndicator"
        width: parent.width
        height: screen.pullDistance
        visible: screen.pullDistance > 0
        SymbolImage {
            anchors.centerIn: parent
            width: 22
            height: 22
            name: "arrow.clockwise"
            color: screen.pullDistance >= screen.pullThreshold ? Colors.accent : Colors.secondaryLabel
            opacity: Math.min(1, screen.pullDistance / screen.pullThreshold)
            rotation: 270 * Math.min(1, screen.pullDistance / screen.pullThreshold)
        }
    }

    // At the top of the window, in the navigation bar, while this screen is
    // the one shown.
    LoadingPill {
        id: pill
        objectName: "checkingPill"
        parent: screen.navigationStack ? screen.navigationStack : screen
        anchors.fill: parent
        z: 10
        shown: more.isChecking && screen.visible
        headerText: "More.Checking"
    }

    Component {
        id: attributionsScreen
        AttributionsView {}
    }

    // Export, import and backups (the section's rows above).
    SettingsTransferActions {
        id: transferActions
        screen: screen
        onStoreChanged: more.readAutoRefresh()
    }

    // After Update or Update All: the offer to put it back.
    UndoBar {
        id: undoBar
        objectName: "undoBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: screen.bottomInset + 12
        z: 5
        text: more.undoPresetNames.length === 1
              ? Strings.text("More.PresetUpdates.Updated").arg(more.undoPresetNames[0])
              : more.undoPresetNames.length > 1
                ? Strings.text("More.PresetUpdates.UpdatedCount").arg(more.undoPresetNames.length) : ""
        onUndoRequested: {
            let fromKeyboard = false
            for (let item = Window.activeFocusItem; item; item = item.parent)
                fromKeyboard = fromKeyboard || item === undoBar
            more.undoApply()
            // The rows are back: the keyboard goes on from the first one.
            if (fromKeyboard)
                Qt.callLater(() => screen.focusUpdateButton(0))
        }
    }

    // A change the store refused: say why.
    AlertDialog {
        id: saveErrorAlert
        objectName: "saveErrorAlert"
        parent: screen.Window.window ? screen.Window.window.contentItem : screen
        title: Strings.text("Error.SaveFailed.Title")
        message: more.saveError
        focus: showing
        onShowingChanged: {
            if (showing) {
                forceActiveFocus()
            } else {
                more.saveError = ""
                list.forceActiveFocus()
            }
        }
        Keys.onReturnPressed: showing = false
        Keys.onEnterPressed: showing = false
        Keys.onEscapePressed: showing = false
    }
    Connections {
        target: more
        function onSaveErrorChanged() { saveErrorAlert.showing = more.saveError !== "" }
    }
}
