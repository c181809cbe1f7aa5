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

        function test_exampleLinkOpensAStablePage() {
            const setUp = createTemporaryObject(setUpComponent, host)
            setUp.openExamplePage()
            compare(String(setUp.lastOpenedUrl), "https://example.com/")
        }
    }
}
