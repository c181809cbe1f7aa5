import QtQuick
import QtTest
import Vesmara.Platform
import Vesmara.Views

// The Settings tab's section of Firefox's containers: the entries the
// browser's popup stored (through the native host, as the popup saves
// them), edited in their sheet, deleted and put back from the keyboard; and
// without entries, only the note that containers are a Firefox feature.
Item {
    id: host
    width: 400
    height: 860

    TestCase {
        id: testCase
        name: "ContainerSettings"
        when: windowShown

        Component { id: tabs; MainTabView { width: 400; height: 860 } }

        function saveContainers(list) {
            const reply = JSON.parse(testSources.hostReply(JSON.stringify({
                function: "saveSettings", containerSettings: JSON.stringify(list)
            })))
            verify(!(reply.message && reply.message.error), JSON.stringify(reply))
        }
        function storedContainers() {
            const text = JSON.parse(testSources.hostReply('{"function":"getSettings"}')).message.containerSettings
            return text ? JSON.parse(text) : []
        }
        function cleanup() { saveContainers([]) }

        function opened() {
            const tabView = createTemporaryObject(tabs, host)
            const view = findChild(tabView, "stack.Settings").currentScreen
            tabView.forceActiveFocus()
            return view
        }
        function rowOf(section, name) {
            for (let i = 0; i < section.containerRows.count; ++i)
                if (section.containerRows.itemAt(i) && section.containerRows.itemAt(i).name === name)
                    return section.containerRows.itemAt(i)
            return null
        }

        function test_withoutEntriesTheSectionSaysContainersAreAFirefoxFeature() {
            const section = opened().containersSection
            tryCompare(section.model, "count", 0)
            const note = findChild(section, "containersFirefoxOnly")
            verify(note.visible)
            compare(section.containerRows.count, 0, "and nothing else")
        }

        function test_entriesShowWithTheirColourAndSetting() {
            saveContainers([{ color: "blue", name: "Work", userAgent: "Work/1.0", viewport: "Mobile" },
                            { color: "green", name: "Banking", own: true, userAgent: "" }])
            const section = opened().containersSection
            tryCompare(section.containerRows, "count", 2)
            verify(!findChild(section, "containersFirefoxOnly").visible)
            const work = rowOf(section, "Work")
            compare(work.accessibleName, "Work")
            compare(work.Accessible.description, "Work/1.0  ·  " + Strings.text("Viewport.Mobile"))
            compare(rowOf(section, "Banking").Accessible.description, Strings.text("SiteSettings.BrowsersOwn"))
        }

        function test_editInTheSheetFromTheKeyboard() {
            saveContainers([{ color: "blue", name: "Work", userAgent: "Work/1.0" }])
            const view = opened()
            const section = view.containersSection
            tryCompare(section.containerRows, "count", 1)
            const row = rowOf(section, "Work")
            row.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            tryVerify(() => section.editSheet.showing && section.editSheet.contentItem !== null)
            const editor = section.editSheet.contentItem
            const field = findChild(findChild(editor, "userAgentSection"), "userAgentText")
            tryVerify(() => field.activeFocus, 2000, "the user agent has the focus")
            keyClick(Qt.Key_End)
            keyClick("2")
            keyClick(Qt.Key_Return)
            tryVerify(() => !section.editSheet.showing)
            compare(storedContainers(), [{ color: "blue", name: "Work", userAgent: "Work/1.02" }],
                    "stored, the colour kept")
            tryVerify(() => rowOf(section, "Work") && rowOf(section, "Work").activeFocus, 2000, "the focus is back on the row")

            // The browser's own: the user agent goes.
            rowOf(section, "Work").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryVerify(() => section.editSheet.showing && section.editSheet.contentItem !== null)
            const ownSwitch = findChild(section.editSheet.contentItem, "ownSwitch")
            mouseClick(ownSwitch)
            verify(section.model.editing.own)
            mouseClick(findChild(section.editSheet.contentItem, "confirmText"))
            tryVerify(() => !section.editSheet.showing)
            compare(storedContainers(), [{ color: "blue", name: "Work", own: true, userAgent: "" }])
        }

        function test_deleteFromTheKeyboardThenUndo() {
            saveContainers([{ name: "Work", userAgent: "A/1" }, { name: "Home", userAgent: "B/1" },
                            { name: "Shop", userAgent: "C/1" }])
            const section = opened().containersSection
            tryCompare(section.containerRows, "count", 3)
            rowOf(section, "Home").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Delete)
            tryCompare(section.containerRows, "count", 2)
            compare(storedContainers().map(entry => entry.name), ["Work", "Shop"])
            verify(section.undoBar.shown)
            tryVerify(() => findChild(section.undoBar, "undoButton").activeFocus, 2000, "the focus moves to Undo")
            keyClick(Qt.Key_Return)
            tryCompare(section.containerRows, "count", 3)
            compare(storedContainers().map(entry => entry.name), ["Work", "Home", "Shop"], "back in its place")
            tryVerify(() => rowOf(section, "Home").activeFocus, 2000, "the focus is on the row put back")

            // Ctrl+Z too.
            rowOf(section, "Shop").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Delete)
            tryCompare(section.containerRows, "count", 2)
            keySequence(StandardKey.Undo)
            tryCompare(section.containerRows, "count", 3)
            compare(storedContainers().map(entry => entry.name), ["Work", "Home", "Shop"])
        }
    }
}
