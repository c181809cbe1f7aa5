import QtQuick
import QtTest
import Vesmara.Views

Item {
    id: host
    width: 400
    height: 860

    Component { id: setUpComponent; SetUpModel { opensExternally: false; services: appServices } }

    TestCase {
        name: "SetUpView"

        function test_connectRegistersTheHostAndShowsTheExtensionFolder() {
            const setUp = createTemporaryObject(setUpComponent, host)
            compare(setUp.connectionReport, "")
            const checkedInBefore = setUp.hasCheckedIn
            setUp.openExtensionSettings()
            verify(!setUp.connectionFailed, setUp.connectionReport)
            verify(setUp.connectionReport.startsWith("Vesmara is registered with Chromium, Chrome and Firefox. Now load the extension: "),
                   setUp.connectionReport)
            // Registering is no connection: only the extension's own check-in
            // is (other tests of this program may have talked to the host).
            compare(setUp.hasCheckedIn, checkedInBefore)
            verify(setUp.checkInReport.startsWith(setUp.hasCheckedIn ? "The extension last checked in "
                                                                     : "The extension has not checked in yet."),
                   setUp.checkInReport)
            compare(setUp.lastOpenedUrl, setUp.extensionSettingsUrl)
            verify(String(setUp.extensionSettingsUrl).endsWith("/share/vesmara/extension/chromium"))
        }

        // Whatever this computer has, each of the three browsers says where
        // it stands, and the register link shows exactly when a browser is
        // left with the developer's steps.
        function test_eachBrowserSaysWhereItStands() {
            const setUp = createTemporaryObject(setUpComponent, host)
            compare(setUp.browsers.map(browser => browser.name), ["Chromium", "Google Chrome", "Firefox"])
            for (const browser of setUp.browsers) {
                verify(browser.status.length > 0, browser.name)
                verify(!browser.status.startsWith("SetUp."), browser.status)
                compare(browser.connected, browser.state === "connected")
                if (browser.connected || browser.state === "notInstalled")
                    compare(browser.steps.length, 0, browser.name)
            }
            compare(setUp.needsDeveloperSteps, setUp.browsers.some(browser => browser.state === "needsDeveloperSteps"))
        }

        function test_exampleLinkOpensAStablePage() {
            const setUp = createTemporaryObject(setUpComponent, host)
            setUp.openExamplePage()
            compare(String(setUp.lastOpenedUrl), "https://example.com/")
        }
    }
}
