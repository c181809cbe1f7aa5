import QtQuick
import QtTest
import Vesmara.Platform
import Vesmara.Views

// The More tab driven through the real screens, against the loopback
// version sources (see QuickTestMain.cpp: three updates at first) and the
// real native host. Every test starts from no accepted updates and the
// sources at 148, and leaves the app's one updater as a fresh start would:
// three updates pending.
// TestCase itself is not visible: the objects under test live in this item.
Item {
    id: host
    width: 400
    height: 860

    TestCase {
        id: testCase
        name: "MoreView"
        when: windowShown

        Component { id: tabViewComponent; MainTabView { width: 400; height: 860 } }
        // The tab view of the running test.
        property Item tabView: null

        function init() {
            testSources.serveVersions(148)
            verify(testSources.forgetAcceptedUpdates())
        }

        function cleanupTestCase() {
            init()
            compare(moreTab().model.pendingUpdates.count, 3)
        }

        // The More tab's screen in a new tab view, once the check the tab
        // view starts with has ended.
        function moreTab() {
            tabView = createTemporaryObject(tabViewComponent, host)
            tryVerify(() => tabView.model.isStarted, 5000)
            mouseClick(findChild(tabView, "tab.More"))
            const view = findChild(tabView, "stack.More").currentScreen
            verify(view !== null)
            // Joins the start-up check, or checks again when it is over.
            checkThrough(view, () => view.model.checkForUpdates())
            settled(view)
            return view
        }

        // Waits until the update rows have grown or shrunk to their place
        // (the rows below move with them).
        function settled(view) {
            tryVerify(() => Math.abs(view.updateRows.height - view.updateRows.contentHeight) < 0.5)
        }

        // Runs a check through `start` (or joins the one running) and waits
        // until it has ended.
        function checkThrough(view, start) {
            let sawChecking = view.model.isChecking
            const seen = () => { sawChecking = sawChecking || view.model.isChecking }
            view.model.updaterChanged.connect(seen)
            start()
            tryVerify(() => sawChecking, 5000, "a check started")
            tryCompare(view.model, "isChecking", false, 10000)
            view.model.updaterChanged.disconnect(seen)
        }

        function badge(view) {
            const tab = findChild(tabView, "tab.More")
            const mark = findChild(tab, "badge")
            return mark.visible ? findChild(mark, "badgeText").text : ""
        }

        function row(view, presetName) {
            return findChild(view.updateRows, "updateRow." + presetName)
        }

        function shownNames(view) {
            const names = []
            for (let i = 0; i < view.model.pendingUpdates.count; ++i)
                names.push(view.model.pendingUpdates.get(i).presetName)
            return names
        }

        function test_updatingOneAndThenAllCountsTheBadgeDown() {
            const view = moreTab()
            compare(shownNames(view), ["Google Chrome 144 (macOS)", "Google Chrome 145 (Android)",
                                       "Microsoft Edge 144 (macOS)"])
            compare(badge(view), "3")
            verify(findChild(view, "updateAllButton").visible)
            verify(!findChild(view, "noUpdates").visible)
            const android = row(view, "Google Chrome 145 (Android)")
            compare(findChild(android, "presetName").text, "Google Chrome 145 (Android)")
            compare(findChild(android, "versionChange").text, "Version 145 \u2192 148")
            verify(findChild(android, "assetIcon").visible, "the Chrome image asset")

            mouseClick(android.updateButton)
            compare(shownNames(view), ["Google Chrome 144 (macOS)", "Microsoft Edge 144 (macOS)"])
            compare(badge(view), "2")
            tryCompare(view.updateRows, "count", 2)

            mouseClick(findChild(view, "updateAllButton"))
            compare(view.model.pendingUpdates.count, 0)
            compare(badge(view), "")
            tryVerify(() => findChild(view, "noUpdates").visible)
            verify(!findChild(view, "updateAllButton").visible)
            compare(findChild(view, "noUpdatesTitle").text, "No Updates")
            compare(view.model.saveError, "")
        }

        function test_thePullTheButtonAndF5EachCheckAgain() {
            const view = moreTab()
            // Each way of asking must bring what the sources say now.
            const ways = [
                { what: "pull", version: 149, start: () => {
                    const list = view.list
                    mousePress(list, list.width / 2, 30)
                    for (let y = 40; y <= 230; y += 10)
                        mouseMove(list, list.width / 2, y)
                    verify(view.pullDistance >= view.pullThreshold, "pulled " + view.pullDistance)
                    mouseRelease(list, list.width / 2, 230)
                } },
                { what: "button", version: 150, start: () => mouseClick(findChild(view, "checkForUpdatesButton")) },
                { what: "F5", version: 151, start: () => keyClick(Qt.Key_F5) },
                { what: "Ctrl+R", version: 152, start: () => keyClick(Qt.Key_R, Qt.ControlModifier) },
            ]
            for (const way of ways) {
                view.model.applyAllUpdates()
                compare(view.model.pendingUpdates.count, 0)
                testSources.serveVersions(way.version)
                checkThrough(view, way.start)
                compare(view.model.pendingUpdates.count, 3, way.what)
                compare(view.model.pendingUpdates.get(0).updatedVersion, String(way.version), way.what)
                compare(badge(view), "3", way.what)
            }
        }

        function test_theLoadingPillShowsWhileChecking() {
            const view = moreTab()
            const pill = view.loadingPill
            verify(!pill.shown)
            // Sources slow enough that a loaded machine still sees the check running.
            testSources.serveVersions(148, 4000)
            view.model.checkForUpdates()
            tryVerify(() => pill.shown && pill.presence > 0, 3500)
            verify(findChild(view, "checkForUpdatesButton").dimmed, "one check at a time")
            tryCompare(view.model, "isChecking", false, 10000)
            verify(!pill.shown)
        }

        function test_failedSourcesAreNamedUnderTheList() {
            const view = moreTab()
            compare(findChild(view, "updatesSection").footerText, "Could not reach: App Store, Edge mobile release notes")
            testSources.serveNothing()
            checkThrough(view, () => view.model.checkForUpdates())
            // Every source failed: not "No Updates", and what the last good
            // check found stays to be applied.
            compare(view.model.pendingUpdates.count, 3, "a failed check keeps what was pending")
            tryVerify(() => findChild(view, "checkFailed").visible)
            verify(!findChild(view, "noUpdates").visible)
            const sources = findChild(view, "checkFailedSources").text
            verify(sources.indexOf("Chrome versions file: status 503") >= 0, sources)
            verify(findChild(view, "checkFailed").Accessible.name.indexOf("Check Failed") === 0)
        }

        function test_theSwitchChangesWhatTheHostAnswers() {
            const view = moreTab()
            const toggle = findChild(view, "autoRefreshSwitch")
            const settings = () => JSON.parse(testSources.hostReply('{"function":"getSettings"}')).message
            const flag = () => JSON.parse(testSources.hostReply('{"function":"shouldExtensionUpdate"}'))
                                   .message.shouldExtensionUpdate
            compare(settings().autoRefreshEnabled, view.model.isAutoRefreshEnabled ? "true" : "false")
            for (const expected of [!view.model.isAutoRefreshEnabled, view.model.isAutoRefreshEnabled]) {
                testSources.hostReply('{"function":"hasExtensionUpdated"}')
                compare(flag(), false)
                // The update rows are tall: the list first brings it into view.
                toggle.forceActiveFocus()
                wait(50)
                mouseClick(toggle)
                compare(toggle.checked, expected)
                compare(settings().autoRefreshEnabled, expected ? "true" : "false")
                compare(flag(), true, "the extension is told to read its settings again")
            }
            // From the keyboard too.
            toggle.forceActiveFocus()
            const before = toggle.checked
            keyClick(Qt.Key_Space)
            compare(toggle.checked, !before)
            keyClick(Qt.Key_Space)
            compare(toggle.checked, before)
        }

        function test_theKeyboardReachesAndPressesTheButtons() {
            const view = moreTab()
            compare(view.model.pendingUpdates.count, 3)
            view.list.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(findChild(view, "checkForUpdatesButton").activeFocus)
            keyClick(Qt.Key_Tab)
            verify(findChild(view, "updateAllButton").activeFocus)
            keyClick(Qt.Key_Tab)
            const first = row(view, "Google Chrome 144 (macOS)")
            verify(first.updateButton.activeFocus)
            keyClick(Qt.Key_Return)
            compare(shownNames(view), ["Google Chrome 145 (Android)", "Microsoft Edge 144 (macOS)"])
            // The keyboard goes on from the row that took its place.
            verify(row(view, "Google Chrome 145 (Android)").updateButton.activeFocus)
            keyClick(Qt.Key_Space)
            verify(row(view, "Microsoft Edge 144 (macOS)").updateButton.activeFocus)
            keyClick(Qt.Key_Return)
            compare(view.model.pendingUpdates.count, 0)
            verify(findChild(view, "checkForUpdatesButton").activeFocus)
        }

        function test_linksOpenTheRepositoryAndTheAttributions() {
            const view = moreTab()
            view.model.opensExternally = false
            const name = findChild(view, "repositoryName").text
            verify(name.length > 0 && name.indexOf("/") > 0, name)
            // Below the fold of a phone-sized window: focused, the screen
            // scrolls it into view.
            findChild(view, "sourceCodeLink").forceActiveFocus()
            wait(50)
            mouseClick(findChild(view, "sourceCodeLink"))
            compare(String(view.model.lastOpenedUrl), String(view.model.sourceRepositoryUrl))
            verify(String(view.model.lastOpenedUrl).endsWith(name))

            const stack = findChild(tabView, "stack.More")
            findChild(view, "attributionsLink").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(stack, "depth", 2)
            const attributions = stack.currentScreen
            tryVerify(() => attributions.x === 0 && !attributions.parent.busy)
            compare(findChild(stack, "inlineTitle").text, "Attributions")

            const names = attributions.model.sectionNames
            compare(names.slice(0, 3), ["Apple iTunes Lookup API", "berstend/chrome-versions",
                                        "Microsoft Edge Release Notes"])
            compare(names[names.length - 1], "Translations")
            for (const library of ["gumbo-parser", "libcurl", "RE2", "SQLite", "Inter (font)"])
                verify(names.some(n => n.startsWith(library)), library)

            // Each entry with its name, and for a library its licence's
            // name and its homepage, as links to public pages.
            for (const entry of attributions.model.entries) {
                const row = findChild(attributions.list, "entry." + entry.id)
                verify(row !== null, entry.id)
                compare(findChild(row, "entryName").text, entry.name)
                if (entry.kind === "note")
                    continue
                const link = findChild(row, "entryHomepage")
                verify(entry.homepage.startsWith("https://"), entry.homepage)
                verify(entry.homepage.indexOf("127.0.0.1") < 0 && entry.homepage.indexOf("localhost") < 0)
                compare(link.text, entry.homepageText)
                if (entry.kind === "library")
                    compare(findChild(row, "entryLicense").text, entry.licenseName)
                else
                    verify(findChild(row, "entryDescription").text.length > 0, entry.id)
            }
            testSources.openedInWebBrowser()
            const sqlite = findChild(attributions.list, "entry.sqlite")
            mouseClick(findChild(sqlite, "entryHomepage"))
            compare(testSources.openedInWebBrowser(), ["https://sqlite.org/"])
            compare(stack.depth, 2, "the link opens the page, not the text")

            // A library's row opens its full text, line breaks kept, as
            // the package publishes it.
            sqlite.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(stack, "depth", 3)
            const text = stack.currentScreen
            tryVerify(() => text.x === 0 && !text.parent.busy)
            compare(findChild(stack, "inlineTitle").text, "SQLite")
            verify(text.model.count > 0)
            for (let i = 0; i < text.model.count; ++i)
                compare(text.model.get(i).sectionId, "sqlite")
            const list = text.list
            const first = findChild(list, "licenseText")
            compare(first.text, text.model.get(0).text)
            verify(first.lineCount > 1)

            // Keys scroll it; Escape goes back, twice.
            list.positionViewAtBeginning()
            list.forceActiveFocus()
            const top = list.contentY
            keyClick(Qt.Key_PageDown)
            verify(list.contentY > top)
            keyClick(Qt.Key_Escape)
            tryCompare(stack, "depth", 2)
            tryVerify(() => !stack.currentScreen.parent.busy)
            tryVerify(() => sqlite.activeFocus, 2000, "the row that opened the text has the focus back")
            keyClick(Qt.Key_Escape)
            tryCompare(stack, "depth", 1)
        }
    }
}
