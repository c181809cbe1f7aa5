import QtQuick
import Vesmara.Platform
import Vesmara.Views

// What the More tab's settings-file rows do: the desktop's file chooser
// (loaded the first time it is asked for), the import preview and the
// backups as sheets, the alerts that say what went wrong or where a file
// went, and the undo offer after an import (the toast, and Ctrl+Z while
// the screen shows). Placed once in the screen; the sheets and alerts
// cover the whole window.
Item {
    id: actions

    // The screen the offer and the shortcut belong to.
    required property Item screen
    readonly property SettingsTransferModel model: transfer
    readonly property alias dialogLoader: dialogLoader
    readonly property alias previewSheet: previewSheet
    readonly property alias backupsSheet: backupsSheet
    readonly property alias problemsAlert: problemsAlert
    readonly property alias noticeAlert: noticeAlert
    readonly property alias saveErrorAlert: saveErrorAlert
    readonly property alias undoBar: undoBar
    // An import or its undo changed the store.
    signal storeChanged()

    function chooseExportFile(from) { openDialog("export", from) }
    function chooseImportFile(from) { openDialog("import", from) }
    function showBackups() { transfer.isShowingBackups = true }

    // The item that had the keyboard focus when the chooser opened gets it
    // back when the chooser closes.
    property Item focusBeforeDialog: null
    function openDialog(purpose, from) {
        focusBeforeDialog = from ? from : Window.activeFocusItem
        dialogLoader.purpose = purpose
        if (dialogLoader.item)
            startDialog()
        else
            dialogLoader.active = true
    }
    function startDialog() {
        const dialog = dialogLoader.item
        dialog.purpose = dialogLoader.purpose
        if (dialogLoader.purpose === "export")
            dialog.selectedFile = transfer.suggestedFile
        dialog.open()
    }
    function dialogClosed(file) {
        const purpose = dialogLoader.purpose
        Qt.callLater(() => {
            if (actions.focusBeforeDialog && actions.focusBeforeDialog.visible)
                actions.focusBeforeDialog.forceActiveFocus()
            actions.focusBeforeDialog = null
            if (!file || file.toString() === "")
                return
            if (purpose === "export")
                transfer.exportTo(file)
            else
                transfer.prepareImport(file)
        })
    }

    SettingsTransferModel {
        id: transfer
        services: appServices
        onStoreChanged: actions.storeChanged()
    }

    Loader {
        id: dialogLoader
        property string purpose: "export"
        active: false
        // By address: the dialogs module is read when first used, never
        // when the screen is made.
        source: Qt.resolvedUrl("SettingsFileDialog.qml")
        onLoaded: actions.startDialog()
    }
    Connections {
        target: dialogLoader.item
        ignoreUnknownSignals: true
        function onAccepted() { actions.dialogClosed(dialogLoader.item.selectedFile) }
        function onRejected() { actions.dialogClosed(null) }
    }

    UndoBar {
        id: undoBar
        objectName: "importUndoBar"
        parent: actions.screen
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        anchors.bottom: parent ? parent.bottom : undefined
        anchors.bottomMargin: (actions.screen.bottomInset !== undefined ? actions.screen.bottomInset : 0) + 12
        z: 5
        text: transfer.undoText
        onUndoRequested: transfer.undoImport()
    }
    Shortcut {
        sequences: KeyboardShortcuts.sequences("undo")
        enabled: transfer.canUndo && actions.screen.visible && !previewSheet.showing && !backupsSheet.showing
        onActivated: transfer.undoImport()
    }

    Sheet {
        id: previewSheet
        objectName: "importPreviewSheet"
        parent: actions.Window.window ? actions.Window.window.contentItem : actions.screen
        onShowingChanged: transfer.isShowingPreview = showing
        content: Component {
            ImportPreviewView {
                model: transfer
                onDismissRequested: previewSheet.dismiss()
            }
        }
    }
    Sheet {
        id: backupsSheet
        objectName: "backupsSheet"
        parent: actions.Window.window ? actions.Window.window.contentItem : actions.screen
        detents: [Sheet.Detent.Medium, Sheet.Detent.Large]
        onShowingChanged: transfer.isShowingBackups = showing
        content: Component {
            BackupListView {
                model: transfer
                onDismissRequested: backupsSheet.dismiss()
            }
        }
    }

    AlertDialog {
        id: problemsAlert
        objectName: "importProblemsAlert"
        parent: actions.Window.window ? actions.Window.window.contentItem : actions.screen
        title: Strings.text("Transfer.Problems.Title")
        message: transfer.problems + "\n\n" + Strings.text("Transfer.Problems.NothingChanged")
        onShowingChanged: if (!showing) transfer.problems = ""
    }
    AlertDialog {
        id: noticeAlert
        objectName: "exportNoticeAlert"
        parent: actions.Window.window ? actions.Window.window.contentItem : actions.screen
        title: Strings.text("Transfer.Exported.Title")
        message: transfer.notice
        onShowingChanged: if (!showing) transfer.notice = ""
    }
    AlertDialog {
        id: saveErrorAlert
        objectName: "transferErrorAlert"
        parent: actions.Window.window ? actions.Window.window.contentItem : actions.screen
        title: Strings.text("Error.SaveFailed.Title")
        message: transfer.saveError
        onShowingChanged: if (!showing) transfer.saveError = ""
    }
    Connections {
        target: transfer
        function onProblemsChanged() { problemsAlert.showing = transfer.problems !== "" }
        function onNoticeChanged() { noticeAlert.showing = transfer.notice !== "" }
        function onSaveErrorChanged() { saveErrorAlert.showing = transfer.saveError !== "" }
        function onPreviewChanged() { previewSheet.showing = transfer.isShowingPreview }
        function onBackupsChanged() { backupsSheet.showing = transfer.isShowingBackups }
    }
}
