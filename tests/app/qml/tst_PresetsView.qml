import QtQuick
import QtTest
import Vesmara.Platform
import Vesmara.Views

// The Presets tab driven through its screens: hiding and unhiding by swipe,
// by context menu and by keyboard; a custom preset made in the editor with
// an icon from the picker, seen in the list and in the Settings tab's
// preset menu; its detail screen refreshed after an edit; its deletion
// undone; and what the extension's host hands out after each change.
Item {
    id: host
    width: 400
    height: 860

    TestCase {
        id: testCase
        name: "PresetsView"
        when: windowShown

        Component { id: tabs; MainTabView { width: 400; height: 860 } }
        // Another view of the library, to put it back as it was.
        Component { id: library; PresetsModel { services: appServices } }
        Component { id: editorModel; PresetEditorModel { services: appServices } }

        property var initiallyHidden: []

        function initTestCase() {
            const model = createTemporaryObject(library, host)
            const names = []
            for (let i = 0; i < model.hiddenPresets.count; ++i)
                names.push(model.hiddenPresets.get(i).name)
            initiallyHidden = names
        }

        // The library as the first start left it: the same hidden set, no
        // custom presets (the Settings tab's tests share it).
        function cleanup() {
            const model = createTemporaryObject(library, host)
            for (let i = model.builtInPresets.count - 1; i >= 0; --i)
                if (initiallyHidden.indexOf(model.builtInPresets.get(i).name) >= 0)
                    model.hide(i)
            for (let i = model.hiddenPresets.count - 1; i >= 0; --i)
                if (initiallyHidden.indexOf(model.hiddenPresets.get(i).name) < 0)
                    model.unhide(i)
            while (model.customPresets.count > 0)
                model.deleteCustomAt(0)
            model.dismissUndo()
        }

        function presetsView(tabView) {
            tabView.model.selectedTab = "Presets"
            const stack = findChild(tabView, "stack.Presets")
            tryVerify(() => stack !== null && stack.currentScreen !== null)
            return stack.currentScreen
        }

        function rowIn(repeater, name) {
            for (let i = 0; i < repeater.count; ++i) {
                const row = repeater.itemAt(i)
                if (row && row.name === name)
                    return row
            }
            return null
        }

        function namesOf(list) {
            const names = []
            for (let i = 0; i < list.count; ++i)
                names.push(list.get(i).name)
            return names
        }

        // The names the native host hands the extension for "getPresets".
        function publishedNames() {
            const reply = JSON.parse(testSources.hostReply('{"function":"getPresets"}'))
            return JSON.parse(reply.message.presets).map(p => p.name)
        }

        function opened(sheet) {
            tryVerify(() => sheet.showing && sheet.contentItem !== null)
            const panel = findChild(sheet, "sheetPanel")
            tryVerify(() => Math.abs(panel.y - panel.restingY) < 0.5)
            return sheet.contentItem
        }

        function pushed(screen) {
            tryVerify(() => screen.parent && screen.parent.busy === false && screen.x === 0)
        }

        function type(item, text) {
            mouseClick(item)
            for (const character of text)
                keyClick(character)
        }

        function test_hideBySwipeAndMenuThenUnhide() {
            const tabView = createTemporaryObject(tabs, host)
            const view = presetsView(tabView)
            const model = view.model
            compare(model.selectedTab, "visible")
            verify(rowIn(view.builtInRows, "Default (Don't Change)") === null, "an empty user agent is not listed")
            verify(findChild(view, "emptyCustomPresets").visible)
            verify(findChild(view, "addPresetButton").visible)

            // A full swipe hides at once.
            let row = rowIn(view.builtInRows, "Safari (macOS)")
            verify(row !== null)
            mouseDrag(row, row.width - 20, row.height / 2, -row.width * 0.8, 0)
            tryVerify(() => rowIn(view.builtInRows, "Safari (macOS)") === null)
            verify(publishedNames().indexOf("Safari (macOS)") < 0)

            // A short swipe uncovers "Hide"; a tap on it hides.
            row = rowIn(view.builtInRows, "Safari (iOS)")
            mouseDrag(row, row.width - 20, row.height / 2, -100, 0)
            tryCompare(row, "offset", row.openOffset)
            mouseClick(findChild(row, "swipeAction"))
            tryVerify(() => rowIn(view.builtInRows, "Safari (iOS)") === null)

            // The context menu offers the same.
            row = rowIn(view.builtInRows, "Google Chrome 145 (iOS)")
            mouseClick(row, 40, row.height / 2, Qt.RightButton)
            tryVerify(() => view.contextMenu.opened)
            compare(view.contextMenu.itemAt(2).text, Strings.text("Presets.Hide"))
            mouseClick(view.contextMenu.itemAt(2))
            tryVerify(() => rowIn(view.builtInRows, "Google Chrome 145 (iOS)") === null)

            // All three are on the hidden tab, without an add button.
            mouseClick(findChild(view, "segment.hidden"))
            compare(model.selectedTab, "hidden")
            verify(!findChild(view, "customSection").visible)
            for (const name of ["Safari (macOS)", "Safari (iOS)", "Google Chrome 145 (iOS)"])
                verify(rowIn(view.hiddenRows, name) !== null, name)

            // Unhide by swipe, and by the keyboard's menu key.
            row = rowIn(view.hiddenRows, "Safari (macOS)")
            mouseDrag(row, row.width - 20, row.height / 2, -row.width * 0.8, 0)
            tryVerify(() => rowIn(view.hiddenRows, "Safari (macOS)") === null)
            row = rowIn(view.hiddenRows, "Safari (iOS)")
            row.forceActiveFocus()
            keyClick(Qt.Key_F10, Qt.ShiftModifier)
            tryVerify(() => view.contextMenu.opened)
            compare(view.contextMenu.itemAt(2).text, Strings.text("Presets.Unhide"))
            verify(!view.contextMenu.itemAt(0).visible, "a hidden row has no edit")
            mouseClick(view.contextMenu.itemAt(2))
            tryVerify(() => rowIn(view.hiddenRows, "Safari (iOS)") === null)

            mouseClick(findChild(view, "segment.visible"))
            verify(rowIn(view.builtInRows, "Safari (macOS)") !== null)
            verify(rowIn(view.builtInRows, "Safari (iOS)") !== null)
            const published = publishedNames()
            verify(published.indexOf("Safari (macOS)") >= 0 && published.indexOf("Safari (iOS)") >= 0)
        }

        function test_theHiddenTabPlaceholderWhenNothingIsHidden() {
            const tabView = createTemporaryObject(tabs, host)
            const view = presetsView(tabView)
            view.model.selectedTab = "hidden"
            while (view.model.hiddenPresets.count > 0)
                view.model.unhide(0)
            const placeholder = findChild(view, "emptyHiddenPresets")
            tryVerify(() => placeholder.visible)
            compare(findChild(placeholder, "emptyTitle").text, Strings.text("Presets.Hidden.EmptyTitle"))
            compare(findChild(placeholder, "emptySymbol").name, "eye")
            verify(!findChild(view, "hiddenSection").visible)
        }

        function test_addWithAnIconSeeItEverywhereEditAndDeleteWithUndo() {
            const tabView = createTemporaryObject(tabs, host)
            const view = presetsView(tabView)

            mouseClick(findChild(view, "addPresetButton"))
            const editor = opened(view.newPresetSheet)
            compare(findChild(editor, "editorTitle").text, Strings.text("ViewTitle.Presets.New"))
            verify(!findChild(editor, "confirmButton").enabled)
            verify(findChild(editor, "sourceField").visible, "a new preset has the source field")
            type(findChild(editor, "nameField"), "Kiosk")
            verify(findChild(editor, "confirmButton").enabled)

            // The icon from the picker: a click marks a tile, Done takes it.
            mouseClick(findChild(editor, "iconRow"))
            let picker = opened(editor.iconPickerSheet)
            verify(findChild(picker, "tile.Safari").selected, "Safari at first")
            mouseClick(findChild(picker, "tile.Claude"))
            verify(findChild(picker, "tile.Claude").selected)
            verify(!findChild(picker, "tile.Safari").selected)
            compare(editor.model.imageName, "Safari", "a click only marks it")
            verify(editor.iconPickerSheet.showing)
            mouseClick(findChild(picker, "doneButton"))
            tryVerify(() => !editor.iconPickerSheet.visible)
            compare(editor.model.imageName, "Claude")
            verify(findChild(editor, "iconImage").source.toString().indexOf("Claude") >= 0)

            type(findChild(findChild(editor, "userAgentSection"), "userAgentText"), "Kiosk/1.0")
            mouseClick(findChild(editor, "confirmButton"))
            tryVerify(() => !view.newPresetSheet.visible)

            let row = rowIn(view.customRows, "Kiosk")
            verify(row !== null)
            verify(!findChild(view, "emptyCustomPresets").visible)
            verify(findChild(row, "presetImage").source.toString().indexOf("Claude") >= 0)
            verify(publishedNames().indexOf("Kiosk") >= 0)

            // The Settings tab's preset menu lists it.
            tabView.model.selectedTab = "Settings"
            const settings = findChild(tabView, "stack.Settings").currentScreen
            mouseClick(findChild(settings, "addSiteSettingButton"))
            const siteEditor = opened(settings.newSiteSettingSheet)
            const section = findChild(siteEditor, "userAgentSection")
            mouseClick(findChild(section, "selectPresetRow"))
            tryVerify(() => section.presetMenu.opened)
            let listed = false
            for (let i = 0; i < section.presetMenu.count; ++i)
                listed = listed || section.presetMenu.itemAt(i).objectName === "preset.Kiosk"
            verify(listed, "the custom preset is in the menu")
            section.presetMenu.close()
            mouseClick(findChild(siteEditor, "cancelButton"))
            tryVerify(() => !settings.newSiteSettingSheet.visible)

            // Its detail, edited: the detail shows the edit as the sheet closes.
            tabView.model.selectedTab = "Presets"
            row = rowIn(view.customRows, "Kiosk")
            mouseClick(row)
            const stack = findChild(tabView, "stack.Presets")
            tryCompare(stack, "depth", 2)
            const detail = stack.currentScreen
            pushed(detail)
            compare(findChild(stack, "inlineTitle").text, "Kiosk")
            compare(detail.userAgentText.text, "Kiosk/1.0")
            mouseClick(findChild(stack, "editButton"))
            const detailEditor = opened(detail.editorSheet)
            compare(findChild(detailEditor, "nameField").text, "Kiosk")
            compare(findChild(detailEditor, "editorTitle").text, Strings.text("ViewTitle.Presets.Edit"))
            const nameField = findChild(detailEditor, "nameField")
            mouseClick(nameField)
            nameField.selectAll()
            for (const character of "Kiosk Two")
                keyClick(character)
            mouseClick(findChild(detailEditor, "confirmButton"))
            tryVerify(() => !detail.editorSheet.visible)
            tryCompare(findChild(stack, "inlineTitle"), "text", "Kiosk Two")
            compare(findChild(detail, "nameValue").text, "Kiosk Two")

            // Escape cancels the editor and leaves the detail as it was.
            mouseClick(findChild(stack, "editButton"))
            opened(detail.editorSheet)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !detail.editorSheet.visible)
            compare(findChild(stack, "inlineTitle").text, "Kiosk Two")

            stack.pop()
            tryCompare(stack, "depth", 1)
            pushed(view)
            tryVerify(() => rowIn(view.customRows, "Kiosk Two") !== null)
            verify(publishedNames().indexOf("Kiosk Two") >= 0)

            // Deleted by a full swipe, then undone.
            row = rowIn(view.customRows, "Kiosk Two")
            mouseDrag(row, row.width - 20, row.height / 2, -row.width * 0.8, 0)
            tryCompare(view.model.customPresets, "count", 0)
            verify(publishedNames().indexOf("Kiosk Two") < 0)
            tryVerify(() => view.undoBar.visible)
            compare(findChild(view.undoBar, "undoText").text, Strings.text("Presets.Deleted").arg("Kiosk Two"))
            mouseClick(findChild(view.undoBar, "undoButton"))
            tryCompare(view.model.customPresets, "count", 1)
            verify(rowIn(view.customRows, "Kiosk Two") !== null)
            tryVerify(() => !view.undoBar.visible)
            verify(publishedNames().indexOf("Kiosk Two") >= 0)

            // And by the context menu.
            row = rowIn(view.customRows, "Kiosk Two")
            mouseClick(row, 40, row.height / 2, Qt.RightButton)
            tryVerify(() => view.contextMenu.opened)
            compare(view.contextMenu.itemAt(2).text, Strings.text("Shared.Delete"))
            mouseClick(view.contextMenu.itemAt(2))
            tryCompare(view.model.customPresets, "count", 0)
        }

        // A name another preset has: the alert says so over the sheet, which
        // stays as typed; OK gives the name field back for another name.
        // The picker by keys: the current tile has the focus, the arrows
        // (Home, End) move it, Return takes it, Escape leaves the icon as
        // it was; a double click takes a tile at once. Each tile is named.
        function test_theIconPickerByKeysAndDoubleClick() {
            const tabView = createTemporaryObject(tabs, host)
            const view = presetsView(tabView)
            mouseClick(findChild(view, "addPresetButton"))
            const editor = opened(view.newPresetSheet)
            const iconRow = findChild(editor, "iconRow")
            iconRow.forceActiveFocus()
            keyClick(Qt.Key_Return)
            let picker = opened(editor.iconPickerSheet)
            const current = () => {
                for (const choice of editor.model.iconChoices) {
                    const tile = findChild(picker, "tile." + choice.name)
                    if (tile.selected) {
                        verify(tile.activeFocus, choice.name + " is marked and has the focus")
                        return choice.name
                    }
                }
                return ""
            }
            tryCompare(picker, "currentIcon", "Safari")
            tryVerify(() => findChild(picker, "tile.Safari").activeFocus)
            compare(findChild(findChild(picker, "tile.Edgeium"), "tileName").text, "Edge")
            compare(findChild(findChild(picker, "tile.globe"), "tileName").text, "Globe")
            compare(findChild(picker, "tile.Chrome").Accessible.name, "Chrome")

            const steps = [[Qt.Key_Right, "Chrome"], [Qt.Key_Right, "Edgeium"], [Qt.Key_Down, "Bing"],
                           [Qt.Key_Down, "Xbox"], [Qt.Key_Down, "Xbox"],   // no row below it: stays
                           [Qt.Key_End, "globe"], [Qt.Key_Right, "globe"], [Qt.Key_Up, "OpenAI"],
                           [Qt.Key_Home, "Safari"], [Qt.Key_Left, "Safari"], [Qt.Key_Up, "Safari"],
                           [Qt.Key_Space, "Safari"], [Qt.Key_Right, "Chrome"]]
            for (const [key, expected] of steps) {
                keyClick(key)
                compare(current(), expected, "after key " + key)
            }
            compare(editor.model.imageName, "Safari", "moving changes nothing yet")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !editor.iconPickerSheet.visible)
            compare(editor.model.imageName, "Safari", "Escape keeps the icon")
            tryVerify(() => iconRow.activeFocus, 2000, "the focus is back on the icon row")

            keyClick(Qt.Key_Return)
            picker = opened(editor.iconPickerSheet)
            tryVerify(() => findChild(picker, "tile.Safari").activeFocus)
            keyClick(Qt.Key_Down)
            compare(current(), "Apple")
            keyClick(Qt.Key_Return)
            tryVerify(() => !editor.iconPickerSheet.visible)
            compare(editor.model.imageName, "Apple")

            // The globe (a symbol) from a double click; the row shows it.
            keyClick(Qt.Key_Return)
            picker = opened(editor.iconPickerSheet)
            compare(picker.currentIcon, "Apple", "the icon it has is the current one")
            mouseDoubleClickSequence(findChild(picker, "tile.globe"))
            tryVerify(() => !editor.iconPickerSheet.visible)
            compare(editor.model.imageName, "globe")
            verify(findChild(editor, "iconSymbol").visible)
            verify(!findChild(editor, "iconImage").visible)
            view.newPresetSheet.dismiss()
        }

        function test_aTakenNameIsRefusedAndTheSheetStaysOpen() {
            const tabView = createTemporaryObject(tabs, host)
            const view = presetsView(tabView)
            mouseClick(findChild(view, "addPresetButton"))
            const editor = opened(view.newPresetSheet)
            const nameField = findChild(editor, "nameField")
            type(nameField, "safari (ios)")
            type(findChild(findChild(editor, "userAgentSection"), "userAgentText"), "Mine/1.0")
            mouseClick(findChild(editor, "confirmButton"))
            tryVerify(() => editor.refusalAlert.showing)
            compare(editor.refusalAlert.title, Strings.text("Error.DuplicatePresetName.Title"))
            verify(editor.refusalAlert.message.indexOf("“Safari (iOS)”") >= 0, editor.refusalAlert.message)
            verify(view.newPresetSheet.showing, "the sheet stays open")
            compare(view.model.customPresets.count, 0, "nothing was added")

            keyClick(Qt.Key_Return)
            tryVerify(() => !editor.refusalAlert.showing)
            compare(nameField.text, "safari (ios)", "as typed")
            nameField.forceActiveFocus()
            nameField.selectAll()
            for (const character of "My Safari")
                keyClick(character)
            keyClick(Qt.Key_Return)
            tryVerify(() => !view.newPresetSheet.visible)
            compare(namesOf(view.model.customPresets), ["My Safari"])
        }

        // A row the menu took away leaves the focus on the row in its place
        // (hiding, unhiding); an editor opened from the menu gives it back
        // to the row.
        function test_theMenuLeavesTheFocusOnTheRowInPlace() {
            const tabView = createTemporaryObject(tabs, host)
            const view = presetsView(tabView)
            const first = view.builtInRows.itemAt(0), second = view.builtInRows.itemAt(1)
            const secondName = second.name
            mouseClick(first, 40, first.height / 2, Qt.RightButton)
            tryVerify(() => view.contextMenu.opened)
            compare(view.contextMenu.title, first.displayName)
            mouseClick(view.contextMenu.itemAt(2))
            tryVerify(() => rowIn(view.builtInRows, secondName) !== null
                            && rowIn(view.builtInRows, secondName).activeFocus, 2000, "the next row after a hide")

            const row = rowIn(view.builtInRows, secondName)
            keyClick(Qt.Key_Menu)
            tryVerify(() => view.contextMenu.opened)
            mouseClick(view.contextMenu.itemAt(0))
            opened(view.editPresetSheet)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !view.editPresetSheet.visible)
            tryVerify(() => row.activeFocus, 2000, "the editor gave the focus back to its row")

            view.model.selectedTab = "hidden"
            const hidden = view.hiddenRows.itemAt(0)
            const nextHidden = view.hiddenRows.itemAt(1).name
            hidden.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Menu)
            tryVerify(() => view.contextMenu.opened)
            mouseClick(view.contextMenu.itemAt(2))
            tryVerify(() => rowIn(view.hiddenRows, nextHidden).activeFocus, 2000, "the next row after an unhide")
        }

        // Ctrl+F (the window's) puts the focus in the search field; what
        // is typed narrows the shown list, Down goes on to the first row
        // found, and Escape clears the search and gives the focus back to
        // the row that had it. Only the shown screen searches.
        function test_ctrlFSearchesThePresetsAndEscapeClearsIt() {
            const tabView = createTemporaryObject(tabs, host)
            const view = presetsView(tabView)
            const row = rowIn(view.builtInRows, "Safari (macOS)")
            row.forceActiveFocus(Qt.TabFocusReason)
            const shown = view.builtInRows.count
            keySequence("Ctrl+F")
            verify(view.searchField.activeFocus, "the search field has the focus")
            for (const character of "macintosh")
                keyClick(character)
            compare(view.model.searchText, "macintosh")
            verify(view.builtInRows.count >= 1 && view.builtInRows.count < shown, "by user agent")
            verify(rowIn(view.builtInRows, "Safari (macOS)") !== null)
            verify(!findChild(view, "customSection").visible, "a section with nothing found is left out")
            keyClick(Qt.Key_Down)
            verify(view.builtInRows.itemAt(0).activeFocus, "Down goes on to the first row found")

            keySequence("Ctrl+F")
            verify(view.searchField.activeFocus)
            compare(view.searchField.selectedText, "macintosh", "the search is selected to type over")
            for (const character of "zzzz")
                keyClick(character)
            tryVerify(() => findChild(view, "noPresetsFound").visible, 2000, "says nothing was found")
            keyClick(Qt.Key_Escape)
            compare(view.model.searchText, "")
            compare(view.builtInRows.count, shown)
            tryVerify(() => rowIn(view.builtInRows, "Safari (macOS)").activeFocus, 2000,
                      "the focus is back on the row it came from")
            verify(!findChild(view, "noPresetsFound").visible)

            // A pushed detail screen has no search: Ctrl+F does nothing there.
            keyClick(Qt.Key_Return)
            tryVerify(() => view.navigationStack.depth === 2)
            keySequence("Ctrl+F")
            verify(!view.searchField.activeFocus)
        }

        function test_theKeyboardReachesEveryRowAction() {
            const tabView = createTemporaryObject(tabs, host)
            const view = presetsView(tabView)
            let row = rowIn(view.builtInRows, "Safari (iOS)")
            row.forceActiveFocus()
            keyClick(Qt.Key_Down)
            verify(rowIn(view.builtInRows, "Safari (macOS)").activeFocus, "down moves to the next row")

            // The menu key opens the menu; Escape closes it, leaving the
            // focus on the row.
            keyClick(Qt.Key_Menu)
            tryVerify(() => view.contextMenu.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !view.contextMenu.visible)
            verify(rowIn(view.builtInRows, "Safari (macOS)").activeFocus, "the menu gave the focus back")

            // "Copy User Agent" copies it as the browser receives it.
            Pasteboard.clear()
            row = rowIn(view.builtInRows, "Safari (macOS)")
            mouseClick(row, 40, row.height / 2, Qt.RightButton)
            tryVerify(() => view.contextMenu.opened)
            mouseClick(view.contextMenu.itemAt(1))
            verify(Pasteboard.text().indexOf("Macintosh") >= 0)
            verify(Pasteboard.text().indexOf("%OS_") < 0)

            // Return opens the detail; Escape goes back.
            row = rowIn(view.builtInRows, "Safari (macOS)")
            row.forceActiveFocus()
            keyClick(Qt.Key_Return)
            const stack = findChild(tabView, "stack.Presets")
            tryCompare(stack, "depth", 2)
            pushed(stack.currentScreen)
            compare(findChild(stack, "inlineTitle").text, "Safari (macOS)")
            keyClick(Qt.Key_Escape)
            tryCompare(stack, "depth", 1)
            pushed(view)
            verify(rowIn(view.builtInRows, "Safari (macOS)").activeFocus, "the row has the focus back")

            // The add button opens the editor; Escape closes it and gives the
            // focus back.
            const add = findChild(view, "addPresetButton")
            add.forceActiveFocus()
            keyClick(Qt.Key_Return)
            const editor = opened(view.newPresetSheet)
            verify(findChild(editor, "nameField").activeFocus, "typing goes to the name")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !view.newPresetSheet.visible)
            verify(add.activeFocus)
            compare(view.model.customPresets.count, 0)

            // Delete deletes a focused custom row and leaves the focus on the
            // undo offer; Return there undoes. Ctrl+Z undoes too.
            const model = createTemporaryObject(editorModel, host)
            model.name = "Typed"
            model.userAgent = "Typed/1.0"
            model.save()
            tryVerify(() => rowIn(view.customRows, "Typed") !== null)
            rowIn(view.customRows, "Typed").forceActiveFocus()
            keyClick(Qt.Key_Delete)
            compare(view.model.customPresets.count, 0)
            tryVerify(() => findChild(view.undoBar, "undoButton").activeFocus)
            keyClick(Qt.Key_Return)
            compare(view.model.customPresets.count, 1)
            rowIn(view.customRows, "Typed").forceActiveFocus()
            keyClick(Qt.Key_Delete)
            compare(view.model.customPresets.count, 0)
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(view.model.customPresets.count, 1)
        }

        // A reference opens in the in-app browser only when it is a web
        // address, and the page cannot lead to a local file.
        function test_referencesOpenOnlyWebAddressesInTheBrowser() {
            const tabView = createTemporaryObject(tabs, host)
            const view = presetsView(tabView)
            const stack = findChild(tabView, "stack.Presets")
            const editor = createTemporaryObject(editorModel, host)
            for (const entry of [["Word", "example"], ["Web", referencePage]]) {
                editor.name = entry[0]
                editor.userAgent = entry[0] + "/1.0"
                editor.source = entry[1]
                editor.save()
            }

            view.openDetail(rowIn(view.customRows, "Word").presetId)
            let detail = stack.currentScreen
            pushed(detail)
            compare(findChild(detail, "reference.0").reference.text, "1. example")
            mouseClick(findChild(detail, "reference.0"))
            wait(100)
            compare(detail.model.safariURL, "")
            verify(!detail.browserSheet.showing, "a bare word opens nothing")
            stack.pop()
            pushed(view)

            view.openDetail(rowIn(view.customRows, "Web").presetId)
            detail = stack.currentScreen
            pushed(detail)
            compare(findChild(detail, "reference.0").reference.text, "1. 127.0.0.1")
            mouseClick(findChild(detail, "reference.0"))
            tryVerify(() => detail.browserSheet.showing)
            tryVerify(() => detail.browserSheet.webView !== null, 20000)
            const page = detail.browserSheet.webView
            tryVerify(() => page.title === "Reference page" && !page.loading, 20000)
            compare(page.url.toString(), referencePage, "the whole address")

            // Neither the page's link nor an address set from outside reaches a file.
            page.runJavaScript("document.getElementById('local').click()")
            page.url = "file:///etc/hostname"
            wait(500)
            compare(page.url.toString(), referencePage)

            // The bar: the address as it is now, Back once the page went on,
            // and the web browser given the address shown.
            const browser = detail.browserSheet.contentItem
            compare(findChild(browser, "browserAddress").text, referencePage)
            verify(!browser.canGoBack && !browser.backButton.enabled)
            // A click of the user's (a page's own navigation is no step
            // Back returns to).
            mouseClick(page, page.width / 2, page.height * 0.75)
            tryVerify(() => page.title === "Next page" && !page.loading, 20000)
            compare(findChild(browser, "browserAddress").text, referencePage + "/next")
            compare(findChild(browser, "browserTitle").text, "Next page")
            testSources.openedInWebBrowser()
            mouseClick(browser.openButton)
            compare(testSources.openedInWebBrowser(), [referencePage + "/next"])
            verify(detail.browserSheet.showing, "the sheet stays")
            tryVerify(() => browser.backButton.enabled, 5000, "canGoBack " + page.canGoBack)
            mouseClick(browser.backButton)
            tryVerify(() => page.title === "Reference page" && !page.loading, 20000)
            compare(findChild(browser, "browserAddress").text, referencePage)

            // Escape and Ctrl+W close it with the page itself in the focus
            // (a text field of the page, which takes every key it gets).
            for (const key of [[Qt.Key_Escape, Qt.NoModifier], [Qt.Key_W, Qt.ControlModifier]]) {
                if (!detail.browserSheet.showing) {
                    mouseClick(findChild(detail, "reference.0"))
                    tryVerify(() => detail.browserSheet.webView !== null && !detail.browserSheet.webView.loading
                                    && detail.browserSheet.webView.title === "Reference page", 20000)
                }
                const shown = detail.browserSheet.webView
                shown.forceActiveFocus()
                shown.runJavaScript("document.getElementById('field').focus()")
                tryVerify(() => shown.activeFocus, 5000, "the page has the focus")
                wait(200)
                keyClick(key[0], key[1])
                tryVerify(() => !detail.browserSheet.showing, 5000, "closed by key " + key[0])
                compare(detail.model.safariURL, "")
                compare(stack.currentScreen, detail, "the key went no further than the browser")
                tryVerify(() => findChild(detail, "reference.0").activeFocus || !detail.browserSheet.visible)
            }
            compare(testSources.openedInWebBrowser(), [])
        }

        // Where the in-app browser cannot run (root, or no web engine), a
        // reference goes to the web browser at once, without a sheet.
        function test_withoutTheInAppBrowserAReferenceOpensInTheWebBrowser() {
            const tabView = createTemporaryObject(tabs, host)
            const view = presetsView(tabView)
            const stack = findChild(tabView, "stack.Presets")
            const editor = createTemporaryObject(editorModel, host)
            editor.name = "Web"
            editor.userAgent = "Web/1.0"
            editor.source = referencePage
            editor.save()
            testSources.openedInWebBrowser()
            appServices.inAppBrowserAvailable = false
            try {
                view.openDetail(rowIn(view.customRows, "Web").presetId)
                const detail = stack.currentScreen
                pushed(detail)
                const reference = findChild(detail, "reference.0")
                mouseClick(reference)
                compare(testSources.openedInWebBrowser(), [referencePage])
                reference.forceActiveFocus()
                keyClick(Qt.Key_Return)
                compare(testSources.openedInWebBrowser(), [referencePage], "by keyboard too")
                wait(300)
                verify(!detail.browserSheet.visible, "no sheet")
                compare(detail.model.safariURL, "")
            } finally {
                appServices.inAppBrowserAvailable = true
            }
        }

        // As a new user would: bring back a preset the first start hid, and
        // use it for a site; the browser's extension then receives it.
        function test_anUnhiddenPresetServesASiteAndReachesTheExtension() {
            const tabView = createTemporaryObject(tabs, host)
            const view = presetsView(tabView)
            mouseClick(findChild(view, "segment.hidden"))
            const row = rowIn(view.hiddenRows, "Firefox (Android)")
            verify(row !== null)
            mouseDrag(row, row.width - 20, row.height / 2, -row.width * 0.8, 0)
            tryVerify(() => rowIn(view.hiddenRows, "Firefox (Android)") === null)

            tabView.model.selectedTab = "Settings"
            const settings = findChild(tabView, "stack.Settings").currentScreen
            mouseClick(findChild(settings, "addSiteSettingButton"))
            const editor = opened(settings.newSiteSettingSheet)
            type(findChild(editor, "domainField"), "mobile.example")
            const section = findChild(editor, "userAgentSection")
            mouseClick(findChild(section, "selectPresetRow"))
            tryVerify(() => section.presetMenu.opened)
            let firefox = null
            for (let i = 0; i < section.presetMenu.count; ++i)
                if (section.presetMenu.itemAt(i).objectName === "preset.Firefox (Android)")
                    firefox = section.presetMenu.itemAt(i)
            verify(firefox !== null)
            mouseClick(firefox)
            tryVerify(() => !section.presetMenu.visible)
            mouseClick(findChild(editor, "confirmButton"))
            tryVerify(() => !settings.newSiteSettingSheet.visible)

            const reply = JSON.parse(testSources.hostReply('{"function":"getSettings"}'))
            const sites = JSON.parse(reply.message.siteSettings)
            const site = sites.find(s => s.domain === "mobile.example")
            verify(site !== undefined)
            verify(site.userAgent.indexOf("Android") >= 0 && site.userAgent.indexOf("Firefox") >= 0)
            compare(site.viewport, "Mobile")
            settings.model.deleteSiteSetting("mobile.example")
        }
    }
}
