import QtQuick
import QtTest
import Vesmara.Platform
import Vesmara.Views

// The Settings tab driven through its screens: the per-site list with its
// sheets, swipe actions and context menu, and the global settings screen.
// TestCase itself is not visible: the objects under test live in this item.
Item {
    id: host
    width: 900
    height: 860

    TestCase {
        id: testCase
        name: "SettingsView"
        when: windowShown

        Component { id: compactTabs; MainTabView { width: 400; height: 860 } }
        Component { id: regularTabs; MainTabView { width: 900; height: 700 } }
        // A second view of the same store, as another screen or writer.
        Component { id: otherWriter; SiteListModel { services: appServices } }

        function settingsView(tabView) {
            return findChild(tabView, "stack.Settings").currentScreen
        }

        // A fresh tab view over an empty per-site list and no global values.
        // (The rows look up no icons: the test program switches that off.)
        function makeTabs(component) {
            const tabView = createTemporaryObject(component || compactTabs, host)
            const model = settingsView(tabView).model
            verify(model.faviconLoader === null)
            while (model.siteSettings.count > 0)
                model.deleteSiteSetting(model.siteSettings.get(0).domain)
            model.dismissUndo()
            model.searchText = ""
            model.siteOrder = "added"
            settingsView(tabView).globalModel.globalUserAgent = ""
            settingsView(tabView).globalModel.globalViewport = ""
            Pasteboard.clear()
            return tabView
        }

        // Adds an entry through the model's sheet flags, as the sheet does;
        // with a view, waits until that view's sheet is out of the way.
        // Leaves no entries behind for the next test's first rows.
        function cleanup() {
            const model = createTemporaryObject(otherWriter, host)
            while (model.siteSettings.count > 0)
                model.deleteSiteSetting(model.siteSettings.get(0).domain)
        }

        // Scrolls `list` (a GroupedList) until `item` lies inside the window.
        function scrollIntoView(list, item) {
            const bottom = item.mapToItem(null, 0, item.height).y
            const below = bottom - list.Window.height + 8
            if (below > 0)
                list.contentY = Math.min(list.contentY + below, Math.max(0, list.contentHeight - list.height))
            tryVerify(() => item.mapToItem(null, 0, item.height).y <= list.Window.height, 1000,
                      "the row can be scrolled into the window")
        }

        function addThroughModel(model, domain, userAgent, view) {
            model.isShowingNewSiteSettingView = true
            model.newSiteSetting.domain = domain
            model.newSiteSetting.userAgent = userAgent
            verify(model.newSiteSetting.save(), "stored " + domain)
            model.isShowingNewSiteSettingView = false
            if (view)
                tryVerify(() => !view.newSiteSettingSheet.visible)
        }

        function rowOf(view, domain) {
            for (let i = 0; i < view.siteRows.count; ++i) {
                const row = view.siteRows.itemAt(i)
                if (row && row.domain === domain)
                    return row
            }
            return null
        }

        // Waits until the sheet rests in place and returns its editor.
        function openedEditor(sheet) {
            tryVerify(() => sheet.showing && sheet.contentItem !== null)
            const panel = findChild(sheet, "sheetPanel")
            tryVerify(() => Math.abs(panel.y - panel.restingY) < 0.5)
            return sheet.contentItem
        }

        // Waits until the stack's push transition is over (the stack takes
        // no input while it runs).
        function pushed(screen) {
            tryVerify(() => screen.parent && screen.parent.busy === false && screen.x === 0)
        }

        function type(item, text) {
            mouseClick(item)
            for (const character of text)
                keyClick(character)
        }

        function confirm(editor) {
            mouseClick(findChild(editor, "confirmButton"))
        }

        function test_addSeeEditAndSwipeDeleteASite() {
            const tabView = makeTabs()
            const view = settingsView(tabView)
            verify(findChild(view, "emptySiteSettings").visible)

            mouseClick(findChild(view, "addSiteSettingButton"))
            let editor = openedEditor(view.newSiteSettingSheet)
            compare(findChild(editor, "editorTitle").text, Strings.text("ViewTitle.SiteSettings.New"))
            verify(!findChild(editor, "confirmButton").enabled, "nothing typed yet")
            type(findChild(editor, "domainField"), "Example.com")
            verify(!findChild(editor, "confirmButton").enabled, "no user agent yet")
            type(findChild(findChild(editor, "userAgentSection"), "userAgentText"), "Agent/1.0")
            verify(findChild(editor, "confirmButton").enabled)
            confirm(editor)

            tryVerify(() => !view.newSiteSettingSheet.visible)
            let row = rowOf(view, "Example.com")
            verify(row !== null)
            compare(findChild(row, "siteTitle").text, "Example.com")
            compare(findChild(row, "siteSubtitle").text, "Agent/1.0")
            verify(!findChild(view, "emptySiteSettings").visible)
            compare(view.model.newSiteSetting.domain, "", "the pending entry is reset after saving")

            // Tapping the row edits it; the domain can be changed too.
            mouseClick(row)
            editor = openedEditor(view.editSiteSettingSheet)
            compare(findChild(editor, "editorTitle").text, Strings.text("ViewTitle.SiteSettings.Edit"))
            const domainField = findChild(editor, "domainField")
            compare(domainField.text, "Example.com")
            verify(domainField.enabled && domainField.activeFocusOnTab)
            const userAgentText = findChild(findChild(editor, "userAgentSection"), "userAgentText")
            compare(userAgentText.text, "Agent/1.0")
            mouseClick(userAgentText)
            userAgentText.selectAll()
            for (const character of "Edited/2.0")
                keyClick(character)
            confirm(editor)
            tryVerify(() => !view.editSiteSettingSheet.visible)
            compare(view.model.siteSettings.count, 1)
            tryCompare(findChild(rowOf(view, "Example.com"), "siteSubtitle"), "text", "Edited/2.0")

            // A full swipe towards the leading edge deletes at once.
            row = rowOf(view, "Example.com")
            mouseDrag(row, row.width - 20, row.height / 2, -row.width * 0.8, 0)
            tryCompare(view.model.siteSettings, "count", 0)
            verify(findChild(view, "emptySiteSettings").visible)
        }

        function test_aShortSwipeOffersEditAndDelete() {
            const tabView = makeTabs()
            const view = settingsView(tabView)
            addThroughModel(view.model, "a.example", "A", view)
            addThroughModel(view.model, "b.example", "B", view)
            let row = rowOf(view, "a.example")

            mouseDrag(row, row.width - 20, row.height / 2, -110, 0)
            tryCompare(row, "offset", row.openOffset)
            const edit = findChild(row, "editAction")
            mouseClick(edit)
            const editor = openedEditor(view.editSiteSettingSheet)
            compare(findChild(editor, "domainField").text, "a.example")
            mouseClick(findChild(editor, "cancelButton"))
            tryVerify(() => !view.editSiteSettingSheet.visible)
            compare(view.model.siteSettings.get(0).userAgent, "A", "cancelled: nothing changed")

            row = rowOf(view, "b.example")
            mouseDrag(row, row.width - 20, row.height / 2, -110, 0)
            tryCompare(row, "offset", row.openOffset)
            mouseClick(findChild(row, "deleteAction"))
            tryCompare(view.model.siteSettings, "count", 1)
            compare(view.model.siteSettings.get(0).domain, "a.example")
        }

        function test_aDuplicateDomainShowsTheAlertAndKeepsTheSheet() {
            const tabView = makeTabs()
            const view = settingsView(tabView)
            addThroughModel(view.model, "example.com", "Stored", view)

            mouseClick(findChild(view, "addSiteSettingButton"))
            const editor = openedEditor(view.newSiteSettingSheet)
            type(findChild(editor, "domainField"), "example.com")
            type(findChild(findChild(editor, "userAgentSection"), "userAgentText"), "Other")
            confirm(editor)

            const alert = editor.duplicateAlert
            verify(alert.showing)
            compare(findChild(alert, "alertTitle").text, Strings.text("Error.DuplicateDomain.Title"))
            compare(findChild(alert, "alertMessage").text, Strings.text("Error.DuplicateDomain.Message"))
            verify(view.newSiteSettingSheet.showing, "the sheet stays open")
            verify(!view.model.newSiteSetting.shouldSave)

            mouseClick(findChild(alert, "alertButton"))
            verify(!alert.showing)
            verify(view.newSiteSettingSheet.showing)
            compare(findChild(editor, "domainField").text, "example.com", "everything stays as typed")
            compare(view.model.siteSettings.count, 1)

            // Confirming again refuses again.
            confirm(editor)
            verify(alert.showing)
            mouseClick(findChild(alert, "alertButton"))
            verify(view.newSiteSettingSheet.showing)

            // The same site in capitals or as an address is refused too.
            const domainField = findChild(editor, "domainField")
            for (const same of ["Example.com", "https://EXAMPLE.com/page"]) {
                mouseClick(domainField)
                domainField.selectAll()
                for (const character of same)
                    keyClick(character)
                confirm(editor)
                verify(alert.showing, same)
                mouseClick(findChild(alert, "alertButton"))
            }
            // A name under it is a site of its own.
            mouseClick(domainField)
            domainField.selectAll()
            for (const character of "www.example.com")
                keyClick(character)
            confirm(editor)
            tryVerify(() => !view.newSiteSettingSheet.visible)
            compare(view.model.siteSettings.count, 2)
            compare(view.model.siteSettings.get(1).domain, "www.example.com")
        }

        function test_aDomainThatMatchesNoSiteIsRefusedWithTheLineUnderTheField() {
            const tabView = makeTabs()
            const view = settingsView(tabView)
            mouseClick(findChild(view, "addSiteSettingButton"))
            const editor = openedEditor(view.newSiteSettingSheet)
            type(findChild(editor, "domainField"), "foo bar!")
            compare(findChild(editor, "domainMatch").text, Strings.text("SiteSettings.Matches.None"))
            type(findChild(findChild(editor, "userAgentSection"), "userAgentText"), "Agent/1.0")
            confirm(editor)
            const alert = editor.noSiteAlert
            verify(alert.showing)
            compare(findChild(alert, "alertMessage").text, Strings.text("SiteSettings.Matches.None"))
            mouseClick(findChild(alert, "alertButton"))
            verify(!alert.showing)
            verify(view.newSiteSettingSheet.showing, "the sheet stays open")
            compare(findChild(editor, "domainField").text, "foo bar!", "everything stays as typed")
            compare(view.model.siteSettings.count, 0)
        }

        function test_theDomainIsChangedInTheEditorUnderTheSameChecks() {
            const tabView = makeTabs()
            const view = settingsView(tabView)
            addThroughModel(view.model, "a.example", "A", view)
            addThroughModel(view.model, "b.example", "B", view)
            mouseClick(rowOf(view, "b.example"))
            const editor = openedEditor(view.editSiteSettingSheet)
            const domainField = findChild(editor, "domainField")
            compare(domainField.Accessible.name, Strings.text("Shared.DomainName"))

            // Another entry's site: refused.
            mouseClick(domainField)
            domainField.selectAll()
            for (const character of "A.Example")
                keyClick(character)
            confirm(editor)
            verify(editor.duplicateAlert.showing)
            mouseClick(findChild(editor.duplicateAlert, "alertButton"))

            mouseClick(domainField)
            domainField.selectAll()
            for (const character of "c.example")
                keyClick(character)
            confirm(editor)
            tryVerify(() => !view.editSiteSettingSheet.visible)
            compare(view.model.siteSettings.count, 2)
            compare(view.model.siteSettings.get(1).domain, "c.example", "changed in place")
            compare(view.model.siteSettings.get(1).userAgent, "B")
        }

        // The command line (here another view of the store) removed the entry
        // while its edit sheet was open.
        function test_savingASiteRemovedMeanwhileOffersToAddItAgain() {
            const tabView = makeTabs()
            const view = settingsView(tabView)
            addThroughModel(view.model, "a.example", "A", view)
            addThroughModel(view.model, "gone.example", "Before", view)
            mouseClick(rowOf(view, "gone.example"))
            const editor = openedEditor(view.editSiteSettingSheet)
            const userAgentText = findChild(findChild(editor, "userAgentSection"), "userAgentText")
            mouseClick(userAgentText)
            userAgentText.selectAll()
            for (const character of "After/2")
                keyClick(character)

            const other = createTemporaryObject(otherWriter, host)
            other.deleteSiteSetting("gone.example")
            confirm(editor)
            const alert = editor.removedAlert
            verify(alert.showing)
            compare(findChild(alert, "alertTitle").text, Strings.text("Error.SiteRemoved.Title"))
            compare(findChild(alert, "alertMessage").text, Strings.text("Error.SiteRemoved.Message"))
            verify(view.editSiteSettingSheet.showing, "nothing is dropped silently")

            // Cancel: the sheet stays with the edit.
            mouseClick(findChild(alert, "alertCancelButton"))
            verify(!alert.showing)
            verify(view.editSiteSettingSheet.showing)
            compare(userAgentText.text, "After/2")

            // Save again, then Add Again.
            confirm(editor)
            verify(alert.showing)
            compare(findChild(alert, "alertButton").text, Strings.text("Error.SiteRemoved.AddAgain"))
            mouseClick(findChild(alert, "alertButton"))
            tryVerify(() => !view.editSiteSettingSheet.visible)
            tryCompare(view.model.siteSettings, "count", 2)
            compare(view.model.siteSettings.get(1).domain, "gone.example")
            compare(view.model.siteSettings.get(1).userAgent, "After/2")
        }

        // The entries as stored (read by another view of the store), one
        // "domain|user agent|viewport|own" text each.
        function storedEntries() {
            const other = createTemporaryObject(otherWriter, host)
            const result = []
            for (let i = 0; i < other.siteSettings.count; ++i) {
                const entry = other.siteSettings.get(i)
                result.push([entry.domain, entry.userAgent, entry.viewport, entry.own].join("|"))
            }
            return result
        }

        // A changed domain is judged as a new entry's is: another entry's site
        // (listed before the sheet opened, or by another writer while it was
        // open) brings the duplicate alert, a text that matches no site the
        // no-site alert. Nothing is stored, and the sheet keeps what was typed.
        function test_aChangedDomainIsRefusedAsANewOneWouldBe_data() {
            const duplicate = { alert: "duplicateAlert", title: "Error.DuplicateDomain.Title",
                                message: "Error.DuplicateDomain.Message" }
            const noSite = { alert: "noSiteAlert", title: "Error.SaveFailed.Title",
                             message: "SiteSettings.Matches.None", noMatch: true }
            return [
                Object.assign({ tag: "another entry's site", typed: "A.Example" }, duplicate),
                Object.assign({ tag: "another entry's site as an address", typed: "https://a.example/page" }, duplicate),
                Object.assign({ tag: "a site listed meanwhile", typed: "c.example", meanwhile: "C.example" }, duplicate),
                Object.assign({ tag: "no host name", typed: "foo bar!" }, noSite),
                Object.assign({ tag: "an empty label", typed: "b..example" }, noSite),
            ]
        }
        function test_aChangedDomainIsRefusedAsANewOneWouldBe(data) {
            const tabView = makeTabs()
            const view = settingsView(tabView)
            addThroughModel(view.model, "a.example", "A", view)
            addThroughModel(view.model, "b.example", "B", view)
            mouseClick(rowOf(view, "b.example"))
            const sheet = view.editSiteSettingSheet
            const editor = openedEditor(sheet)
            const domainField = findChild(editor, "domainField")
            mouseClick(domainField)
            domainField.selectAll()
            for (const character of data.typed)
                keyClick(character)
            compare(findChild(editor, "domainMatch").text === Strings.text("SiteSettings.Matches.None"), !!data.noMatch,
                    "the line under the field says it before Save")
            if (data.meanwhile)
                addThroughModel(createTemporaryObject(otherWriter, host), data.meanwhile, "Theirs")
            const before = storedEntries()

            confirm(editor)
            const alert = editor[data.alert]
            verify(alert.showing)
            compare(findChild(alert, "alertTitle").text, Strings.text(data.title))
            compare(findChild(alert, "alertMessage").text, Strings.text(data.message))
            verify(sheet.showing, "the sheet stays open")
            verify(!view.model.editingSiteSetting.shouldSave)
            compare(storedEntries(), before, "nothing changed")
            mouseClick(findChild(alert, "alertButton"))
            verify(!alert.showing)
            verify(sheet.showing)
            compare(domainField.text, data.typed, "everything stays as typed")

            // Cancelled: the entry is as it was.
            mouseClick(findChild(editor, "cancelButton"))
            tryVerify(() => !sheet.visible)
            compare(storedEntries(), before)
            tryVerify(() => rowOf(view, "b.example") !== null)
            compare(findChild(rowOf(view, "b.example"), "siteSubtitle").text, "B")
        }

        // A list an older version or another writer stored may hold entries
        // that do nothing: their rows say why, to screen readers too (after
        // the user agent, which every row's description starts with).
        function test_rowsOfEntriesThatDoNothingSayWhy() {
            const tabView = makeTabs()
            const view = settingsView(tabView)
            verify(testSources.storeSiteListText(JSON.stringify([
                { domain: "https://Shop.Example.com/path", userAgent: "A" },
                { domain: "shop.example.com", userAgent: "B" },
                { domain: "\u3002com", userAgent: "C" }])))
            view.model.refresh()
            tryCompare(view.model.siteSettings, "count", 3)
            const first = view.siteRows.itemAt(0), second = view.siteRows.itemAt(1), third = view.siteRows.itemAt(2)
            verify(!findChild(first, "siteNote").visible)
            compare(first.Accessible.description, "A")
            verify(findChild(second, "siteNote").visible)
            compare(findChild(second, "siteNote").text, Strings.text("SiteSettings.DoesNothing.SameSite"))
            compare(second.Accessible.description, "B, " + Strings.text("SiteSettings.DoesNothing.SameSite"))
            compare(findChild(third, "siteNote").text, Strings.text("SiteSettings.DoesNothing.NoSite"))

            // Once the earlier entry goes, the later one applies.
            view.model.deleteSiteSetting("https://Shop.Example.com/path")
            tryCompare(view.model.siteSettings, "count", 2)
            const now = rowOf(view, "shop.example.com")
            tryVerify(() => !findChild(now, "siteNote").visible)
            compare(now.Accessible.description, "B")
        }

        function test_theSheetStaysOpenWhilePastingAndPicking() {
            const tabView = makeTabs()
            const view = settingsView(tabView)
            Pasteboard.setText("Pasted/1.0")
            mouseClick(findChild(view, "addSiteSettingButton"))
            const editor = openedEditor(view.newSiteSettingSheet)
            const section = findChild(editor, "userAgentSection")
            const paste = findChild(section, "pasteButton")
            tryVerify(() => paste.visible)
            mouseClick(paste)
            compare(view.model.newSiteSetting.userAgent, "Pasted/1.0")
            verify(view.newSiteSettingSheet.showing)

            mouseClick(findChild(section, "selectPresetRow"))
            tryVerify(() => section.presetMenu.opened)
            let tablet = null
            for (let i = 0; i < section.presetMenu.count; ++i) {
                const item = section.presetMenu.itemAt(i)
                if (item.objectName === "preset.Safari (macOS)")
                    tablet = item
            }
            mouseClick(tablet)
            tryVerify(() => !section.presetMenu.visible)
            verify(view.newSiteSettingSheet.showing)
            compare(view.model.newSiteSetting.viewport, "desktop")

            // The test window is wider than the compact tab view, so the
            // sheet runs below the window's edge: scroll to the row first.
            const picker = findChild(editor, "viewportSection")
            const pickerRow = findChild(picker, "viewportPickerRow")
            scrollIntoView(findChild(editor, "editorList"), pickerRow)
            mouseClick(pickerRow)
            tryVerify(() => picker.menu.opened)
            mouseClick(picker.menu.itemAt(0))
            tryVerify(() => !picker.menu.visible)
            verify(view.newSiteSettingSheet.showing)
            compare(view.model.newSiteSetting.viewport, "", "Default is no viewport")
        }

        function test_aCancelledSheetKeepsWhatWasTyped() {
            const tabView = makeTabs()
            const view = settingsView(tabView)
            mouseClick(findChild(view, "addSiteSettingButton"))
            let editor = openedEditor(view.newSiteSettingSheet)
            type(findChild(editor, "domainField"), "kept.example")
            mouseClick(findChild(editor, "cancelButton"))
            tryVerify(() => !view.newSiteSettingSheet.visible)
            compare(view.model.siteSettings.count, 0)

            mouseClick(findChild(view, "addSiteSettingButton"))
            editor = openedEditor(view.newSiteSettingSheet)
            compare(findChild(editor, "domainField").text, "kept.example")
        }

        // A tap beside a sheet with edits asks first; without edits it
        // closes at once.
        function test_tappingBesideAnEditedSheetAsksFirst() {
            const tabView = makeTabs()
            const view = settingsView(tabView)
            const sheet = view.newSiteSettingSheet
            mouseClick(findChild(view, "addSiteSettingButton"))
            let editor = openedEditor(sheet)
            mouseClick(sheet, 200, 20)
            tryVerify(() => !sheet.visible, 3000, "nothing typed: closed at once")
            verify(!sheet.discardAlert.showing)

            mouseClick(findChild(view, "addSiteSettingButton"))
            editor = openedEditor(sheet)
            type(findChild(findChild(editor, "userAgentSection"), "userAgentText"), "UA")
            mouseClick(sheet, 200, 20)
            verify(sheet.discardAlert.showing)
            compare(findChild(sheet.discardAlert, "alertTitle").text, Strings.text("Sheet.Discard.Title"))
            mouseClick(findChild(sheet.discardAlert, "alertCancelButton"))
            verify(!sheet.discardAlert.showing)
            verify(sheet.showing, "kept editing")
            compare(view.model.newSiteSetting.userAgent, "UA")

            mouseClick(sheet, 200, 20)
            mouseClick(findChild(sheet.discardAlert, "alertButton"))
            tryVerify(() => !sheet.visible)
            compare(view.model.siteSettings.count, 0)
            compare(view.model.newSiteSetting.userAgent, "", "discarded")
        }

        function test_contextMenuInEverySizeClass_data() {
            return [
                { tag: "compact", component: compactTabs },
                { tag: "regular", component: regularTabs },
            ]
        }
        function test_contextMenuInEverySizeClass(data) {
            const tabView = makeTabs(data.component)
            const view = settingsView(tabView)
            addThroughModel(view.model, "menu.example", "Menu Agent/1.0", view)
            const row = rowOf(view, "menu.example")
            mouseClick(row, row.width / 2, row.height / 2, Qt.RightButton)
            tryVerify(() => row.contextMenu.opened)
            // The open menu has the window's keys: no new site behind it.
            keyClick(Qt.Key_N, Qt.ControlModifier)
            verify(!view.model.isShowingNewSiteSettingView, "Ctrl+N under an open menu")
            // The destructive action last.
            compare([0, 1, 2].map(i => row.contextMenu.itemAt(i).text),
                    [Strings.text("Shared.Edit"), Strings.text("Presets.CopyUserAgent"), Strings.text("Shared.Delete")])
            mouseClick(row.contextMenu.itemAt(1))
            tryVerify(() => !row.contextMenu.visible)
            compare(Pasteboard.text(), "Menu Agent/1.0")

            mouseClick(row, row.width / 2, row.height / 2, Qt.RightButton)
            tryVerify(() => row.contextMenu.opened)
            mouseClick(row.contextMenu.itemAt(0))
            const editor = openedEditor(view.editSiteSettingSheet)
            compare(findChild(editor, "domainField").text, "menu.example")
            mouseClick(findChild(editor, "cancelButton"))
            tryVerify(() => !view.editSiteSettingSheet.visible)

            mouseClick(row, row.width / 2, row.height / 2, Qt.RightButton)
            tryVerify(() => row.contextMenu.opened)
            mouseClick(row.contextMenu.itemAt(2))
            tryCompare(view.model.siteSettings, "count", 0)
            verify(view.undoBar.shown, "a deletion can be undone")
            tryCompare(view.undoBar, "opacity", 1)
            mouseClick(findChild(view.undoBar, "undoButton"))
            tryCompare(view.model.siteSettings, "count", 1)
            verify(!view.undoBar.shown)
        }

        // In a regular window the sheet is a centred dialog of a readable
        // width, without grabber; in a compact one a sheet from the bottom.
        function test_sheetsBecomeDialogsInRegularWindows_data() {
            return [
                { tag: "compact", component: compactTabs, dialog: false },
                { tag: "regular", component: regularTabs, dialog: true },
            ]
        }
        function test_sheetsBecomeDialogsInRegularWindows(data) {
            const tabView = makeTabs(data.component)
            const view = settingsView(tabView)
            const sheet = view.newSiteSettingSheet
            mouseClick(findChild(view, "addSiteSettingButton"))
            openedEditor(sheet)
            const panel = findChild(sheet, "sheetPanel")
            compare(sheet.presentsAsDialog, data.dialog)
            compare(findChild(sheet, "sheetGrabber").visible, !data.dialog)
            if (data.dialog) {
                verify(panel.width <= 560)
                fuzzyCompare(panel.x + panel.width / 2, sheet.width / 2, 1)
                fuzzyCompare(panel.y + panel.height / 2, sheet.height / 2, 1)
            } else {
                compare(panel.width, sheet.width)
                fuzzyCompare(panel.y + panel.height, sheet.height, 1)
            }
            // The list's cards keep a readable width, centred.
            const card = findChild(view, "sitesSection")
            verify(card.width <= 720, "sections " + card.width + " wide")
            const middle = card.mapToItem(view, card.width / 2, 0).x
            fuzzyCompare(middle, view.width / 2, 1)
        }

        // From here on the keyboard alone, with real key events.
        function keyboardTabs(component) {
            const tabView = makeTabs(component)
            tabView.forceActiveFocus()
            return tabView
        }
        function typeKeys(text) {
            for (const character of text)
                keyClick(character)
        }

        function test_ctrlNThenTabThroughTheEditorAndSaveWithReturn() {
            const tabView = keyboardTabs()
            const view = settingsView(tabView)
            keySequence("Ctrl+N")
            const editor = openedEditor(view.newSiteSettingSheet)
            tryVerify(() => editor.domainField.activeFocus, 2000, "the first field has the focus")
            typeKeys("keys.example")
            keyClick(Qt.Key_Tab)
            verify(editor.userAgentField.activeFocus)
            typeKeys("Typed/1.0")
            // Tab on: the paste button is hidden (nothing to paste), the
            // preset row, the viewport row.
            keyClick(Qt.Key_Tab)
            verify(findChild(editor, "selectPresetRow").activeFocus)
            keyClick(Qt.Key_Tab)
            verify(findChild(editor, "viewportPickerRow").activeFocus)
            keyClick(Qt.Key_Backtab)
            keyClick(Qt.Key_Backtab)
            verify(editor.userAgentField.activeFocus)
            keyClick(Qt.Key_Return)

            tryVerify(() => !view.newSiteSettingSheet.visible)
            compare(view.model.siteSettings.count, 1)
            compare(view.model.siteSettings.get(0).domain, "keys.example")
            compare(view.model.siteSettings.get(0).userAgent, "Typed/1.0", "Return broke no line")
        }

        // "The browser's own": from the keyboard, the switch sets the user
        // agent and viewport aside (off the Tab chain), no user agent is
        // needed, and the row says what the entry does.
        function test_anEntryOfTheBrowsersOwnFromTheKeyboard() {
            const tabView = keyboardTabs()
            const view = settingsView(tabView)
            keySequence("Ctrl+N")
            const editor = openedEditor(view.newSiteSettingSheet)
            tryVerify(() => editor.domainField.activeFocus, 2000, "the first field has the focus")
            typeKeys("bank.example")
            const ownSwitch = findChild(editor, "ownSwitch")
            compare(ownSwitch.Accessible.name, Strings.text("SiteSettings.BrowsersOwn"))
            verify(!findChild(editor, "confirmButton").enabled, "no user agent, no exception yet")
            for (let i = 0; i < 4 && !ownSwitch.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(ownSwitch.activeFocus, "the switch is on the Tab chain after the viewport")
            keyClick(Qt.Key_Space)
            verify(ownSwitch.checked)
            verify(!findChild(editor, "userAgentSection").enabled)
            verify(!findChild(editor, "viewportSection").enabled)
            verify(findChild(editor, "confirmButton").enabled)
            keyClick(Qt.Key_Backtab)
            verify(editor.domainField.activeFocus, "the sections set aside are off the Tab chain")
            keyClick(Qt.Key_Return)

            tryVerify(() => !view.newSiteSettingSheet.visible)
            compare(view.model.siteSettings.get(0).domain, "bank.example")
            verify(view.model.siteSettings.get(0).own)
            const row = rowOf(view, "bank.example")
            compare(findChild(row, "siteSubtitle").text, Strings.text("SiteSettings.BrowsersOwn"))
        }

        // A typo in a domain mended from the keyboard: Return on the row,
        // Shift+Tab from the user agent to the named domain field, Escape
        // asks before the changed domain is thrown away, Return saves. The
        // entry keeps its place, its user agent, viewport and "the browser's
        // own", and the focus goes back to its row where the order put it.
        function test_aDomainIsChangedFromTheKeyboardKeepingTheRestOfTheEntry() {
            const tabView = keyboardTabs()
            const view = settingsView(tabView)
            const model = view.model
            model.isShowingNewSiteSettingView = true
            model.newSiteSetting.domain = "z.exampel"
            model.newSiteSetting.userAgent = "Typo/1"
            model.newSiteSetting.viewport = "tablet"
            verify(model.newSiteSetting.save())
            model.isShowingNewSiteSettingView = false
            addThroughModel(model, "a.example", "A", view)
            model.isShowingNewSiteSettingView = true
            model.newSiteSetting.domain = "m.exampel"
            model.newSiteSetting.own = true
            verify(model.newSiteSetting.save())
            model.isShowingNewSiteSettingView = false
            tryVerify(() => !view.newSiteSettingSheet.visible)
            model.siteOrder = "domain"
            const before = storedEntries()
            compare(before, ["z.exampel|Typo/1|tablet|false", "a.example|A||false", "m.exampel|||true"])
            const sheet = view.editSiteSettingSheet

            tryVerify(() => rowOf(view, "z.exampel") !== null)
            rowOf(view, "z.exampel").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            let editor = openedEditor(sheet)
            tryVerify(() => editor.userAgentField.activeFocus, 2000, "an edit starts in the user agent")
            keyClick(Qt.Key_Backtab)
            const domainField = editor.domainField
            verify(domainField.activeFocus, "the domain is one Shift+Tab away")
            compare(domainField.Accessible.role, Accessible.EditableText)
            compare(domainField.Accessible.name, Strings.text("Shared.DomainName"))
            keySequence(StandardKey.SelectAll)
            typeKeys("b.example")
            compare(domainField.Accessible.description, Strings.text("SiteSettings.Matches.Name").arg("b.example"))

            keyClick(Qt.Key_Escape)
            verify(sheet.discardAlert.showing, "a changed domain is an edit")
            keyClick(Qt.Key_Escape)
            verify(!sheet.discardAlert.showing)
            verify(sheet.showing)
            tryVerify(() => domainField.activeFocus, 2000, "back in the domain field")
            compare(storedEntries(), before, "nothing stored yet")
            keyClick(Qt.Key_Return)
            tryVerify(() => !sheet.visible)
            compare(storedEntries(), ["b.example|Typo/1|tablet|false", "a.example|A||false", "m.exampel|||true"])
            tryVerify(() => rowOf(view, "b.example") !== null && rowOf(view, "b.example").activeFocus, 2000,
                      "the focus is on the renamed row")
            compare(view.siteRows.itemAt(1).domain, "b.example", "second by domain now")

            // An entry of the browser's own opens on its domain, and stays
            // the browser's own.
            rowOf(view, "m.exampel").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            editor = openedEditor(sheet)
            tryVerify(() => editor.domainField.activeFocus, 2000)
            keyClick(Qt.Key_End)
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Backspace)
            typeKeys("le")
            keyClick(Qt.Key_Return)
            tryVerify(() => !sheet.visible)
            compare(storedEntries(), ["b.example|Typo/1|tablet|false", "a.example|A||false", "m.example|||true"])
        }

        function test_escapeClosesTheAlertThenTheSheetAskingFirstThenGoesBack() {
            const tabView = keyboardTabs()
            const view = settingsView(tabView)
            addThroughModel(view.model, "dup.example", "Stored", view)
            const sheet = view.newSiteSettingSheet

            // Unedited, Escape closes at once.
            keySequence("Ctrl+N")
            openedEditor(sheet)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !sheet.visible)

            keySequence("Ctrl+N")
            const editor = openedEditor(sheet)
            tryVerify(() => editor.domainField.activeFocus)
            typeKeys("dup.example")
            keyClick(Qt.Key_Tab)
            typeKeys("Mozilla/5.0 TestX")
            keyClick(Qt.Key_Return)
            const alert = editor.duplicateAlert
            verify(alert.showing)

            // The alert keeps the keys: nothing reaches the field behind it.
            typeKeys("zz")
            keyClick(Qt.Key_Tab)
            keySequence("Ctrl+3")
            compare(tabView.model.selectedTab, "Settings", "no shortcut behind an alert")
            compare(view.model.newSiteSetting.userAgent, "Mozilla/5.0 TestX")
            compare(view.model.newSiteSetting.domain, "dup.example")
            verify(alert.showing)

            keyClick(Qt.Key_Escape)
            verify(!alert.showing)
            verify(sheet.showing, "Escape closed the alert only")
            verify(editor.userAgentField.activeFocus, "the focus is back in the field")

            // Edited: Escape asks; Escape again keeps editing.
            keyClick(Qt.Key_Escape)
            verify(sheet.discardAlert.showing)
            keyClick(Qt.Key_Escape)
            verify(!sheet.discardAlert.showing)
            verify(sheet.showing)
            keyClick(Qt.Key_Escape)
            verify(sheet.discardAlert.showing)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Return)
            tryVerify(() => !sheet.visible)
            compare(view.model.siteSettings.count, 1, "nothing saved")
            compare(view.model.siteSettings.get(0).userAgent, "Stored")

            // Then Escape goes back.
            const stack = view.navigationStack
            stack.push(view.globalSettingsScreen, { settings: view.globalModel })
            pushed(stack.currentScreen)
            tabView.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(stack.depth, 1)
        }

        function test_aLineBreakPastedIntoTheUserAgentIsNotStored() {
            const tabView = keyboardTabs()
            const view = settingsView(tabView)
            keySequence("Ctrl+N")
            const editor = openedEditor(view.newSiteSettingSheet)
            tryVerify(() => editor.domainField.activeFocus)
            Pasteboard.setText("paste.example\n")
            keySequence(StandardKey.Paste)
            compare(editor.domainField.text, "paste.example", "one line in the domain too")
            // Tab goes on to the paste button (the pasteboard holds text),
            // then into the user agent.
            keyClick(Qt.Key_Tab)
            verify(findChild(editor, "pasteButton").activeFocus)
            keyClick(Qt.Key_Tab)
            verify(editor.userAgentField.activeFocus)
            Pasteboard.setText("Mozilla/5.0 (X11)\r\n  Pasted/1.0 ")
            keySequence(StandardKey.Paste)
            compare(editor.userAgentField.text, "Mozilla/5.0 (X11)  Pasted/1.0 ", "only the line break goes")
            keyClick(Qt.Key_Return, Qt.ShiftModifier)
            tryVerify(() => !view.newSiteSettingSheet.visible, 3000, "Shift+Return saves too")
            compare(view.model.siteSettings.get(0).userAgent, "Mozilla/5.0 (X11)  Pasted/1.0 ")
        }

        function test_deleteARowWithTheKeyboardThenUndo() {
            const tabView = keyboardTabs()
            const view = settingsView(tabView)
            for (const domain of ["a.example", "b.example", "c.example"])
                addThroughModel(view.model, domain, "UA " + domain, view)
            const row = rowOf(view, "b.example")
            row.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Delete)
            tryCompare(view.model.siteSettings, "count", 2)
            verify(view.undoBar.shown)
            compare(findChild(view.undoBar, "undoText").text, Strings.text("SiteSettings.Deleted").arg("b.example"))
            tryVerify(() => findChild(view.undoBar, "undoButton").activeFocus, 2000, "the focus moves to Undo")
            keyClick(Qt.Key_Return)
            tryCompare(view.model.siteSettings, "count", 3)
            compare(view.model.siteSettings.get(1).domain, "b.example", "back in its place")
            compare(view.model.siteSettings.get(1).userAgent, "UA b.example")
            tryVerify(() => rowOf(view, "b.example").activeFocus, 2000, "the focus is on the row put back")

            // Ctrl+Z undoes too; the offer ends after its time.
            view.model.undoInterval = 300
            rowOf(view, "a.example").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Delete)
            tryCompare(view.model.siteSettings, "count", 2)
            tabView.forceActiveFocus()
            keySequence(StandardKey.Undo)
            tryCompare(view.model.siteSettings, "count", 3)
            compare(view.model.siteSettings.get(0).domain, "a.example")
            rowOf(view, "c.example").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Delete)
            tryVerify(() => findChild(view.undoBar, "undoButton").activeFocus, 2000)
            tryVerify(() => !view.model.canUndo, 3000)
            verify(!view.undoBar.shown)
            compare(view.model.siteSettings.count, 2)
            // The offer went with the focus: on to the last row, in the
            // deleted one's place.
            tryVerify(() => rowOf(view, "b.example").activeFocus, 2000, "the focus left the offer for the rows")
        }

        function shownDomains(view) {
            const result = []
            for (let i = 0; i < view.siteRows.count; ++i)
                result.push(view.siteRows.itemAt(i).domain)
            return result
        }

        // Ctrl+F puts the focus into the search over the list (through the
        // screen's startSearch()), typing narrows the rows by domain or
        // user agent, Escape empties it and the focus goes back to the list.
        function test_ctrlFSearchesTheSiteListAndEscapeClearsIt() {
            const tabView = keyboardTabs()
            const view = settingsView(tabView)
            for (const entry of [["news.example.org", "Firefox/147"], ["shop.example.com", "Safari/18"],
                                 ["docs.example.net", "Mobile Safari"]])
                addThroughModel(view.model, entry[0], entry[1], view)
            const field = findChild(view, "siteSearchField")
            verify(field.visible)
            compare(field.Accessible.name, Strings.text("SiteSettings.Search"))

            keySequence("Ctrl+F")
            tryVerify(() => field.activeFocus, 1000, "Ctrl+F focuses the search")
            typeKeys("SAFARI")
            compare(view.model.searchText, "SAFARI")
            compare(shownDomains(view), ["shop.example.com", "docs.example.net"], "by user agent, any letter case")
            typeKeys("x")
            compare(shownDomains(view), [])
            verify(findChild(view, "noSiteMatches").visible)
            compare(view.model.siteSettings.count, 3, "searching hides, it deletes nothing")

            keyClick(Qt.Key_Escape)
            compare(field.text, "")
            compare(view.model.searchText, "")
            compare(shownDomains(view), ["news.example.org", "shop.example.com", "docs.example.net"])
            verify(!findChild(view, "noSiteMatches").visible)
            tryVerify(() => rowOf(view, "news.example.org").activeFocus, 1000, "the focus is back on the list")
            compare(tabView.model.selectedTab, "Settings", "Escape in the search went back nowhere")

            // The window's own shortcut calls this.
            view.startSearch()
            verify(field.activeFocus)
            typeKeys("docs")
            keyClick(Qt.Key_Return)
            tryVerify(() => rowOf(view, "docs.example.net").activeFocus, 1000, "Return goes to the first row found")
            compare(shownDomains(view), ["docs.example.net"], "and keeps the search")

            // On another tab Ctrl+F does not reach this one's field.
            keyClick(Qt.Key_3, Qt.ControlModifier)
            compare(tabView.model.selectedTab, "Presets")
            keySequence("Ctrl+F")
            verify(!field.activeFocus)
            keyClick(Qt.Key_2, Qt.ControlModifier)
        }

        // The order beside the search: a named control the keyboard reaches,
        // by domain or as added, remembered for the next screen.
        function test_theListIsSortedByDomainOrAsAdded() {
            const tabView = keyboardTabs()
            const view = settingsView(tabView)
            for (const domain of ["c.example", "A.example", "b.example"])
                addThroughModel(view.model, domain, "UA", view)
            const order = findChild(view, "siteOrder")
            compare(order.Accessible.name, Strings.text("SiteSettings.Sort"))
            verify(order.activeFocusOnTab)
            compare(shownDomains(view), ["c.example", "A.example", "b.example"])

            findChild(view, "siteSearchField").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(order.activeFocus, "Tab goes from the search to the order")
            keyClick(Qt.Key_Right)
            compare(view.model.siteOrder, "domain")
            compare(shownDomains(view), ["A.example", "b.example", "c.example"])
            verify(findChild(order, "segment.domain").Accessible.selected)

            // Sorted, a row still opens its own entry.
            const row = rowOf(view, "b.example")
            mouseClick(row)
            const editor = openedEditor(view.editSiteSettingSheet)
            compare(findChild(editor, "domainField").text, "b.example")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !view.editSiteSettingSheet.visible)

            const next = createTemporaryObject(otherWriter, host)
            compare(next.siteOrder, "domain", "remembered")
            order.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Left)
            compare(view.model.siteOrder, "added")
            compare(shownDomains(view), ["c.example", "A.example", "b.example"])
        }

        // A row focused on this tab takes no key once another tab is shown:
        // the focus goes into the shown tab, the hidden one cannot take it
        // back, and it returns to the row with the tab.
        function test_keysActOnlyOnTheShownTab() {
            const tabView = keyboardTabs()
            const view = settingsView(tabView)
            addThroughModel(view.model, "kept.example", "Kept/1.0", view)
            for (const other of [[Qt.Key_3, "Presets"], [Qt.Key_1, "SetUp"], [Qt.Key_4, "More"]]) {
                const row = rowOf(view, "kept.example")
                row.forceActiveFocus(Qt.TabFocusReason)
                verify(row.activeFocus)
                keyClick(other[0], Qt.ControlModifier)
                compare(tabView.model.selectedTab, other[1])
                verify(!row.activeFocus, "the hidden row lost the focus")
                const stack = findChild(tabView, "stack." + other[1])
                let inShownTab = false
                for (let item = tabView.Window.activeFocusItem; item; item = item.parent)
                    inShownTab = inShownTab || item === stack.parent
                verify(inShownTab, "the focus is in the " + other[1] + " tab")
                row.forceActiveFocus(Qt.TabFocusReason)
                verify(!row.activeFocus, "a hidden tab's item cannot take the focus")
                for (const key of [Qt.Key_Delete, Qt.Key_Space, Qt.Key_Return])
                    keyClick(key)
                wait(50)
                compare(view.model.siteSettings.count, 1, "the site is still listed")
                verify(!view.editSiteSettingSheet.showing && !view.newSiteSettingSheet.showing,
                       "no sheet of the hidden tab opened")
                keyClick(Qt.Key_2, Qt.ControlModifier)
                compare(tabView.model.selectedTab, "Settings")
                verify(rowOf(view, "kept.example").activeFocus, "back on its tab the row has the focus again")
            }
        }

        // After a menu or a sheet closes the keyboard focus is back on the
        // row that opened it (its ring shows), or on the row that took its
        // place, and the window's keys work again: a sheet opened from a
        // row's menu used to keep every key once it had closed.
        function test_theFocusReturnsToTheRowAfterEachPopup() {
            const tabView = keyboardTabs()
            const view = settingsView(tabView)
            for (const domain of ["a.example", "b.example"])
                addThroughModel(view.model, domain, "UA " + domain, view)
            const row = rowOf(view, "a.example")
            const menu = row.contextMenu

            // The menu from the keyboard, closed with Escape.
            row.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Menu)
            tryVerify(() => menu.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !menu.visible)
            verify(row.activeFocus, "Escape in the menu")

            // From the mouse: the menu's Edit, the sheet closed with Escape.
            tabView.forceActiveFocus()
            mouseClick(row, row.width / 2, row.height / 2, Qt.RightButton)
            tryVerify(() => menu.opened)
            mouseClick(menu.itemAt(0))
            const editor = openedEditor(view.editSiteSettingSheet)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !view.editSiteSettingSheet.visible)
            tryVerify(() => row.activeFocus, 2000, "the sheet opened from the menu gave the focus to its row")
            verify(!view.editSiteSettingSheet.activeFocus, "the closed sheet keeps no focus")
            keyClick(Qt.Key_3, Qt.ControlModifier)
            compare(tabView.model.selectedTab, "Presets", "the window's keys work")
            keyClick(Qt.Key_2, Qt.ControlModifier)
            verify(row.activeFocus)

            // Return opens the editor again; saved, it gives the focus back.
            keyClick(Qt.Key_Return)
            const again = openedEditor(view.editSiteSettingSheet)
            compare(again.domainField.text, "a.example")
            keyClick(Qt.Key_Return)
            tryVerify(() => !view.editSiteSettingSheet.visible)
            tryVerify(() => rowOf(view, "a.example").activeFocus, 2000, "after a save")

            // The menu's Delete: the next row takes the focus.
            keyClick(Qt.Key_Menu)
            tryVerify(() => rowOf(view, "a.example").contextMenu.opened)
            mouseClick(rowOf(view, "a.example").contextMenu.itemAt(2))
            tryCompare(view.model.siteSettings, "count", 1)
            tryVerify(() => rowOf(view, "b.example").activeFocus, 2000, "the row in the deleted one's place")

            // A sheet opened while nothing had the focus leaves none behind.
            tabView.Window.window.contentItem.forceActiveFocus()
            view.model.isShowingNewSiteSettingView = true
            openedEditor(view.newSiteSettingSheet)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !view.newSiteSettingSheet.visible)
            verify(!view.newSiteSettingSheet.activeFocus, "no focus left in the closed sheet")
            keyClick(Qt.Key_3, Qt.ControlModifier)
            compare(tabView.model.selectedTab, "Presets", "the window's keys work")
        }

        // The text fields' menu gives the focus back to its field.
        function test_theFieldMenuGivesTheFocusBack() {
            const tabView = keyboardTabs()
            const view = settingsView(tabView)
            keyClick(Qt.Key_N, Qt.ControlModifier)
            const editor = openedEditor(view.newSiteSettingSheet)
            const field = editor.domainField
            tryVerify(() => field.activeFocus)
            mouseClick(field, 10, field.height / 2, Qt.RightButton)
            const fieldMenu = findChild(field, "textEditMenu")
            tryVerify(() => fieldMenu.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !fieldMenu.visible)
            verify(field.activeFocus)
            editor.userAgentField.forceActiveFocus()
            const presetMenu = findChild(editor, "userAgentSection").presetMenu
            const presetRow = findChild(editor, "selectPresetRow")
            presetRow.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            tryVerify(() => presetMenu.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !presetMenu.visible)
            verify(presetRow.activeFocus, "the preset menu gave the focus back to its row")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !view.newSiteSettingSheet.visible)
        }

        function test_theGlobalRowShowsWhatIsInForce() {
            const tabView = makeTabs()
            const view = settingsView(tabView)
            const summary = findChild(view, "globalSummary")
            compare(summary.text, Strings.text("UserAgent.BrowserOwn") + "  ·  " + Strings.text("Viewport."))
            view.globalModel.globalUserAgent = "Global/1.0"
            view.globalModel.globalViewport = "tablet"
            compare(summary.text, "Global/1.0  ·  " + Strings.text("Viewport.Tablet"))

            // The empty box shows what empty means, and takes clicks all over.
            const global = view.navigationStack.push(view.globalSettingsScreen, { settings: view.globalModel })
            pushed(global)
            view.globalModel.globalUserAgent = ""
            const text = findChild(global.userAgentSection, "userAgentText")
            verify(findChild(global.userAgentSection, "userAgentPlaceholder").visible)
            compare(findChild(global.userAgentSection, "userAgentPlaceholder").text, Strings.text("UserAgent.BrowserOwn"))
            mouseClick(text, text.width - 10, text.height - 10)
            verify(text.activeFocus, "a click low in the box reaches the text")
        }

        // A row shows the viewport its entry sets, and no such line without.
        function test_rowsShowTheirViewport() {
            const tabView = makeTabs()
            const view = settingsView(tabView)
            view.model.isShowingNewSiteSettingView = true
            view.model.newSiteSetting.domain = "wide.example"
            view.model.newSiteSetting.userAgent = "UA"
            view.model.newSiteSetting.viewport = "desktop"
            verify(view.model.newSiteSetting.save())
            view.model.isShowingNewSiteSettingView = false
            addThroughModel(view.model, "plain.example", "UA", view)
            tryVerify(() => rowOf(view, "wide.example") !== null && rowOf(view, "plain.example") !== null)
            const wide = findChild(rowOf(view, "wide.example"), "siteViewport")
            verify(wide.visible)
            compare(findChild(wide, "siteViewportName").text, Strings.text("Viewport.Desktop"))
            verify(!findChild(rowOf(view, "plain.example"), "siteViewport").visible)
        }

        function test_anotherWritersChangesShowWhenTheTabIsShownAgain() {
            const tabView = makeTabs()
            const view = settingsView(tabView)
            const other = createTemporaryObject(otherWriter, host)
            addThroughModel(other, "elsewhere.example", "UA")

            tabView.model.selectedTab = "SetUp"
            tabView.model.selectedTab = "Settings"
            tryVerify(() => rowOf(view, "elsewhere.example") !== null)
        }

        function test_pickingAPresetInTheGlobalScreenSetsTextAndViewport() {
            const tabView = makeTabs()
            const view = settingsView(tabView)
            mouseClick(findChild(view, "globalSettingsLink"))
            tryVerify(() => view.navigationStack.currentScreen.userAgentSection !== undefined)
            const global = view.navigationStack.currentScreen
            pushed(global)
            tryCompare(findChild(view.navigationStack, "inlineTitle"), "text", Strings.text("ViewTitle.GlobalSettings"))
            const section = global.userAgentSection
            const text = findChild(section, "userAgentText")
            const choice = findChild(global.viewportSection, "viewportChoice")
            compare(choice.text, Strings.text("Default"))

            mouseClick(findChild(section, "selectPresetRow"))
            tryVerify(() => section.presetMenu.opened)
            let safari = null
            for (let i = 0; i < section.presetMenu.count; ++i) {
                const item = section.presetMenu.itemAt(i)
                if (item.objectName === "preset.Safari (iOS)")
                    safari = item
            }
            verify(safari !== null)
            verify(!safari.isCurrent)
            mouseClick(safari)

            tryVerify(() => !section.presetMenu.visible)
            verify(text.text.indexOf("iPhone OS 18_5 like Mac OS X") >= 0, text.text)
            verify(text.text.indexOf("%OS_") < 0, "placeholders are filled in")
            compare(view.globalModel.globalUserAgent, text.text)
            compare(choice.text, Strings.text("Viewport.Mobile"))
            compare(view.globalModel.globalViewportString, "Mobile")
            // The row that leads here names the preset, not its text.
            compare(findChild(view, "globalSummary").text, "Safari (iOS)  ·  " + Strings.text("Viewport.Mobile"))

            // The preset without a user agent empties the text and clears
            // the viewport.
            mouseClick(findChild(section, "selectPresetRow"))
            tryVerify(() => section.presetMenu.opened)
            let byDefault = null
            for (let i = 0; i < section.presetMenu.count; ++i) {
                const item = section.presetMenu.itemAt(i)
                if (item.preset && item.preset.displayName === Strings.text("Presets.Detail.Default"))
                    byDefault = item
            }
            verify(byDefault !== null)
            mouseClick(byDefault)
            tryVerify(() => !section.presetMenu.visible)
            compare(text.text, "")
            compare(view.globalModel.globalViewportString, "")
            compare(choice.text, Strings.text("Default"))
        }

        function test_thePasteButtonFollowsThePasteboard() {
            const tabView = makeTabs()
            const view = settingsView(tabView)
            const global = view.navigationStack.push(view.globalSettingsScreen, { settings: view.globalModel })
            pushed(global)
            const section = global.userAgentSection
            const paste = findChild(section, "pasteButton")
            verify(!paste.visible)

            const pasted = "Mozilla/5.0 (Pasted)\n  second line "
            Pasteboard.setText(pasted)
            tryVerify(() => paste.visible)
            mouseClick(paste)
            // A user agent is one line: the pasted line break is dropped,
            // everything else stays as pasted.
            const oneLine = "Mozilla/5.0 (Pasted)  second line "
            compare(findChild(section, "userAgentText").text, oneLine)
            compare(view.globalModel.globalUserAgent, oneLine)
        }

        function test_theViewportPickerWritesTheGlobalViewport() {
            const tabView = makeTabs()
            const view = settingsView(tabView)
            const global = view.navigationStack.push(view.globalSettingsScreen, { settings: view.globalModel })
            pushed(global)
            const picker = global.viewportSection
            mouseClick(findChild(picker, "viewportPickerRow"))
            tryVerify(() => picker.menu.opened)
            mouseClick(picker.menu.itemAt(2))
            tryVerify(() => !picker.menu.visible)
            compare(view.globalModel.globalViewportString, "Tablet")
            compare(findChild(picker, "viewportChoice").text, Strings.text("Viewport.Tablet"))
        }
    }
}
