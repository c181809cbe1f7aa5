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
        Component { id: otherWriter; SettingsModel { services: appServices } }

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
            model.globalUserAgent = ""
            model.globalViewport = ""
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
            tryVerify(() => Math.abs(panel.y - (sheet.height - panel.height)) < 0.5)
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

            // Tapping the row edits it; the domain stays fixed.
            mouseClick(row)
            editor = openedEditor(view.editSiteSettingSheet)
            compare(findChild(editor, "editorTitle").text, Strings.text("ViewTitle.SiteSettings.Edit"))
            const domainField = findChild(editor, "domainField")
            compare(domainField.text, "Example.com")
            verify(!domainField.enabled)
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

            // The same domain in capitals is another domain.
            const domainField = findChild(editor, "domainField")
            mouseClick(domainField)
            domainField.selectAll()
            for (const character of "Example.com")
                keyClick(character)
            confirm(editor)
            tryVerify(() => !view.newSiteSettingSheet.visible)
            compare(view.model.siteSettings.count, 2)
            compare(view.model.siteSettings.get(1).domain, "Example.com")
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

            const picker = findChild(editor, "viewportSection")
            mouseClick(findChild(picker, "viewportPickerRow"))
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

            // Tapping beside the sheet closes it the same way.
            type(findChild(findChild(editor, "userAgentSection"), "userAgentText"), "UA")
            mouseClick(view.newSiteSettingSheet, 200, 20)
            tryVerify(() => !view.newSiteSettingSheet.visible)
            compare(view.model.siteSettings.count, 0)
            compare(view.model.newSiteSetting.userAgent, "UA")
        }

        function test_contextMenuOnlyInTheRegularSizeClass_data() {
            return [
                { tag: "compact", component: compactTabs, offered: false },
                { tag: "regular", component: regularTabs, offered: true },
            ]
        }
        function test_contextMenuOnlyInTheRegularSizeClass(data) {
            const tabView = makeTabs(data.component)
            const view = settingsView(tabView)
            addThroughModel(view.model, "menu.example", "UA", view)
            const row = rowOf(view, "menu.example")
            mouseClick(row, row.width / 2, row.height / 2, Qt.RightButton)
            compare(row.contextMenu.visible, data.offered)
            if (!data.offered)
                return
            const deleteItem = row.contextMenu.itemAt(0)
            compare(deleteItem.objectName, "contextDelete")
            mouseClick(deleteItem)
            tryCompare(view.model.siteSettings, "count", 0)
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
            compare(view.model.globalUserAgent, text.text)
            compare(choice.text, Strings.text("Viewport.Mobile"))
            compare(view.model.globalViewportString, "Mobile")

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
            compare(view.model.globalViewportString, "")
            compare(choice.text, Strings.text("Default"))
        }

        function test_thePasteButtonFollowsThePasteboard() {
            const tabView = makeTabs()
            const view = settingsView(tabView)
            const global = view.navigationStack.push(view.globalSettingsScreen, { settings: view.model })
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
            compare(view.model.globalUserAgent, oneLine)
        }

        function test_theViewportPickerWritesTheGlobalViewport() {
            const tabView = makeTabs()
            const view = settingsView(tabView)
            const global = view.navigationStack.push(view.globalSettingsScreen, { settings: view.model })
            pushed(global)
            const picker = global.viewportSection
            mouseClick(findChild(picker, "viewportPickerRow"))
            tryVerify(() => picker.menu.opened)
            mouseClick(picker.menu.itemAt(2))
            tryVerify(() => !picker.menu.visible)
            compare(view.model.globalViewportString, "Tablet")
            compare(findChild(picker, "viewportChoice").text, Strings.text("Viewport.Tablet"))
        }
    }
}
