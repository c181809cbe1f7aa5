import QtQuick
import QtTest
import Vesmara.Platform
import Vesmara.Views

// The More tab's settings file, driven from the keyboard through the real
// screens: export through the file chooser, import with its preview (merge
// or replace) and undo, a file that cannot be imported, and a backup put
// back. What the browser is told is read from the real native host.
Item {
    id: host
    width: 400
    height: 860

    TestCase {
        id: testCase
        name: "SettingsTransfer"
        when: windowShown

        Component { id: tabViewComponent; MainTabView { width: 400; height: 860 } }
        property Item tabView: null

        function moreTab() {
            tabView = createTemporaryObject(tabViewComponent, host)
            tryVerify(() => tabView.model.isStarted, 5000)
            mouseClick(findChild(tabView, "tab.More"))
            const view = findChild(tabView, "stack.More").currentScreen
            verify(view !== null)
            return view
        }

        function siteList() {
            const reply = JSON.parse(testSources.hostReply('{"function":"getSettings"}'))
            const text = reply.message.siteSettings
            return text ? JSON.parse(text).map(site => site.domain + "=" + site.userAgent) : []
        }

        // Gives the focus to a row of the section and presses Return on it.
        function pressRow(view, name) {
            const row = findChild(view, name)
            verify(row !== null, name)
            row.forceActiveFocus()
            keyClick(Qt.Key_Return)
            return row
        }

        // The file chooser the row opened (Qt's own here: there is no
        // portal), answered with `file` as a user would: its folder, then
        // the name typed (saving) or picked (opening).
        function choose(actions, file) {
            tryVerify(() => actions.dialogLoader.item !== null, 5000, "the chooser is loaded when first asked for")
            const dialog = actions.dialogLoader.item
            tryVerify(() => dialog.visible, 5000, "the chooser shows")
            const path = file.toString()
            dialog.currentFolder = path.substring(0, path.lastIndexOf("/"))
            dialog.selectedFile = file
            const name = path.substring(path.lastIndexOf("/") + 1)
            if (dialog.fileMode === 2 /* FileDialog.SaveFile */) {
                const field = findChild(host.Window.window.contentItem, "fileNameTextField")
                verify(field !== null && field.visible)
                field.forceActiveFocus()
                field.selectAll()
                for (const c of name)
                    keyClick(c)
                compare(field.text, name)
            } else {
                let row = null
                tryVerify(() => {
                    for (let i = 0; !row && i < 50; ++i) {
                        const candidate = findChild(host.Window.window.contentItem, "fileDialogDelegate" + i)
                        if (candidate && candidate.file && candidate.file.toString() === path)
                            row = candidate
                    }
                    return row !== null
                }, 5000, "the chooser lists " + name)
                mouseClick(row)
            }
            // The chooser's own Save or Open button.
            dialog.accept()
            tryVerify(() => !dialog.visible, 2000, "the chooser closes")
        }

        function test_exportThenImportWithAPreviewAndUndo() {
            verify(testSources.storeSiteListText('[{"domain":"a.example","userAgent":"A\\/1"}]'))
            const view = moreTab()
            const actions = view.transferActions
            verify(actions.dialogLoader.item === null, "no chooser before one is asked for")

            const exportRow = pressRow(view, "exportSettingsRow")
            const file = testSources.writeScratchFile("moved.json", "")
            choose(actions, file)
            tryVerify(() => actions.noticeAlert.showing)
            verify(actions.noticeAlert.message.indexOf("moved.json") >= 0, actions.noticeAlert.message)
            const exported = JSON.parse(testSources.fileText(file))
            compare(exported.format, "vesmara-settings")
            compare(exported.sites[0].domain, "a.example")
            keyClick(Qt.Key_Return)
            tryVerify(() => !actions.noticeAlert.showing)
            tryVerify(() => exportRow.activeFocus, 2000, "the focus is back on the row")

            // Another list meanwhile; the file brings the first one back.
            verify(testSources.storeSiteListText('[{"domain":"b.example","userAgent":"B\\/1"}]'))
            const importRow = pressRow(view, "importSettingsRow")
            choose(actions, file)
            tryVerify(() => actions.previewSheet.showing && actions.previewSheet.settled)
            const preview = actions.previewSheet.contentItem
            tryVerify(() => preview.modePicker.activeFocus, 2000, "the choice has the focus")
            compare(actions.model.mode, "merge")
            verify(findChild(preview, "change.a.example") !== null)
            verify(findChild(preview, "change.b.example") === null, "merging removes nothing")
            keyClick(Qt.Key_Right)
            compare(actions.model.mode, "replace")
            tryVerify(() => findChild(preview, "change.b.example") !== null, 2000, "replacing removes b.example")
            compare(siteList(), ["b.example=B/1"], "the preview writes nothing")

            keyClick(Qt.Key_Return)
            tryVerify(() => !actions.previewSheet.showing)
            compare(siteList(), ["a.example=A/1"])
            tryVerify(() => importRow.activeFocus, 2000, "the focus is back on the row")
            tryVerify(() => actions.undoBar.shown)
            compare(actions.undoBar.text, "Settings imported")

            keyClick(Qt.Key_Z, Qt.ControlModifier)
            tryVerify(() => !actions.undoBar.shown)
            compare(siteList(), ["b.example=B/1"])
            verify(JSON.parse(testSources.hostReply('{"function":"shouldExtensionUpdate"}')).message.shouldExtensionUpdate)
        }

        function test_thePreviewCountsContainersAndNamesExceptions() {
            verify(testSources.storeSiteListText('[{"domain":"b.example","userAgent":"B\\/1"}]'))
            const view = moreTab()
            const actions = view.transferActions
            const file = testSources.writeScratchFile("containers.json",
                '{"format":"vesmara-settings","version":1,"sites":[{"domain":"bank.example","userAgent":"","own":true}],' +
                '"containers":[{"name":"Work","userAgent":"W/1","viewport":"Desktop"},{"name":"Banking","own":true}]}')
            pressRow(view, "importSettingsRow")
            choose(actions, file)
            tryVerify(() => actions.previewSheet.showing && actions.previewSheet.settled)
            const preview = actions.previewSheet.contentItem
            const containers = findChild(preview, "changes.Firefox Containers")
            verify(containers !== null, "the containers have a section of their own")
            compare(containers.footerText, "2 added")
            const work = findChild(preview, "change.Work")
            verify(work !== null && work.Accessible.name.indexOf("W/1") >= 0, work ? work.Accessible.name : "no row for Work")
            for (const name of ["change.Banking", "change.bank.example"]) {
                const row = findChild(preview, name)
                verify(row !== null, name)
                verify(row.Accessible.name.indexOf("The browser’s own") >= 0, row.Accessible.name)
            }
            keyClick(Qt.Key_Escape)
            tryVerify(() => !actions.previewSheet.showing)
            compare(siteList(), ["b.example=B/1"], "the preview writes nothing")
        }

        function test_aBadFileSaysWhatIsWrongAndChangesNothing() {
            verify(testSources.storeSiteListText('[{"domain":"b.example","userAgent":"B\\/1"}]'))
            const view = moreTab()
            const actions = view.transferActions
            const bad = testSources.writeScratchFile("bad.json",
                '{"format":"vesmara-settings","version":1,"sites":[{"domain":"*.com","userAgent":"X"}]}')
            const importRow = pressRow(view, "importSettingsRow")
            choose(actions, bad)
            tryVerify(() => actions.problemsAlert.showing)
            verify(!actions.previewSheet.showing)
            const message = actions.problemsAlert.message
            verify(message.indexOf('sites, entry 1 ("*.com"), field "domain": this matches no site') >= 0, message)
            verify(message.indexOf("Nothing was changed.") >= 0, message)
            keyClick(Qt.Key_Return)
            tryVerify(() => !actions.problemsAlert.showing)
            tryVerify(() => importRow.activeFocus, 2000)
            compare(siteList(), ["b.example=B/1"])
        }

        function test_aBackupIsChosenFromTheListAndPutBack() {
            // The imports before took backups; one more over a known list.
            verify(testSources.storeSiteListText('[{"domain":"c.example","userAgent":"C\\/1"}]'))
            const view = moreTab()
            const actions = view.transferActions
            const file = testSources.writeScratchFile("empty.json", '{"format":"vesmara-settings","version":1,"sites":[]}')
            pressRow(view, "importSettingsRow")
            choose(actions, file)
            tryVerify(() => actions.previewSheet.showing && actions.previewSheet.settled)
            tryVerify(() => actions.previewSheet.contentItem.modePicker.activeFocus)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Return)
            tryVerify(() => !actions.previewSheet.showing)
            compare(siteList(), [])

            const restoreRow = pressRow(view, "restoreBackupRow")
            tryVerify(() => actions.backupsSheet.showing && actions.backupsSheet.settled)
            const list = actions.backupsSheet.contentItem
            verify(list.rows.count >= 1)
            tryVerify(() => list.rows.itemAt(0).activeFocus, 2000, "the newest backup has the focus")
            verify(list.rows.itemAt(0).Accessible.name.indexOf("Before an import") >= 0, list.rows.itemAt(0).Accessible.name)
            keyClick(Qt.Key_Return)
            tryVerify(() => !actions.backupsSheet.showing && actions.previewSheet.showing && actions.previewSheet.settled)
            const preview = actions.previewSheet.contentItem
            verify(actions.model.restoring)
            verify(!preview.modePicker.visible, "a backup replaces everything")
            compare(findChild(preview, "confirmText").text, "Restore")
            keyClick(Qt.Key_Return)
            tryVerify(() => !actions.previewSheet.showing)
            compare(siteList(), ["c.example=C/1"])
            tryVerify(() => restoreRow.activeFocus, 2000, "the focus is back on the row")
            compare(actions.undoBar.text, "Backup restored")
        }
    }
}
