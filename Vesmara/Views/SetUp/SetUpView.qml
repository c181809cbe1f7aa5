import QtQuick
import Brevant
import Vesmara.Platform
import Vesmara.Views

// The two-step guide to switching the browser extension on: for Chromium,
// Google Chrome and Firefox each, where it stands and only the steps still
// left in it (SetUpModel.browsers). It touches no setting.
NavigationScreen {
    id: screen
    readonly property SetUpModel model: setUp
    title: Strings.text("ViewTitle.SetUp")

    SetUpModel { id: setUp; services: appServices }
    // The host notes the extension's visits as they come: look again now
    // and then while the guide is on screen.
    Timer {
        interval: 5000
        repeat: true
        running: screen.visible
        triggeredOnStart: true
        onTriggered: setUp.refreshCheckIn()
    }

    GroupedList {
        objectName: "setUpList"
        anchors.fill: parent
        scrollContentBackgroundHidden: true
        bottomPadding: 32 + screen.bottomInset

        ListSection {
            header: ListSectionHeader { text: "SetUp.Step1.Title" }
            ListCell {
                Text {
                    objectName: "step1Text"
                    text: Strings.text("SetUp.Step1.Intro")
                    Accessible.role: Accessible.StaticText
                    Accessible.ignored: !visible
                    Accessible.name: text
                    font: Fonts.body
                    color: Colors.label
                    wrapMode: Text.WordWrap
                    lineHeightMode: Text.FixedHeight
                    lineHeight: font.pixelSize * 1.2 + 4
                }
            }
            Repeater {
                model: setUp.browsers
                delegate: SetUpBrowserRow {
                    required property var modelData
                    objectName: "browser." + modelData.browser
                    browser: modelData
                }
            }
            ListCell {
                objectName: "openSettingsLink"
                visible: setUp.needsDeveloperSteps
                interactive: true
                accessibleName: Strings.text("SetUp.OpenSettings")
                onClicked: setUp.openExtensionSettings()
                Text {
                    text: Strings.text("SetUp.OpenSettings")
                    font: Fonts.body
                    color: Colors.accent
                }
            }
            ListCell {
                objectName: "connectionReport"
                visible: setUp.connectionReport.length > 0
                Text {
                    text: setUp.connectionReport
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.ignored: !visible
                    font: Fonts.subheadline
                    color: setUp.connectionFailed ? Colors.red : Colors.secondaryLabel
                    wrapMode: Text.WordWrap
                }
            }
            // Only the extension's own visit counts as a connection. Shown
            // while no browser above is connected: a visit from another
            // browser of Chromium's family (or an older host) shows only here.
            ListCell {
                objectName: "checkInReport"
                visible: !setUp.browsers.some(browser => browser.connected)
                Row {
                    spacing: 8
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 17; height: 17
                        name: setUp.hasCheckedIn ? "checkmark.circle.fill" : "clock"
                        color: setUp.hasCheckedIn ? Colors.green : Colors.secondaryLabel
                    }
                    Text {
                        width: parent.width - 25
                        anchors.verticalCenter: parent.verticalCenter
                        text: setUp.checkInReport
                        Accessible.role: Accessible.StaticText
                        Accessible.ignored: !visible
                        Accessible.name: text
                        font: Fonts.subheadline
                        color: setUp.hasCheckedIn ? Colors.label : Colors.secondaryLabel
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }

        ListSection {
            header: ListSectionHeader { text: "SetUp.Step2.Title" }
            ListCell {
                Text {
                    objectName: "step2Text"
                    text: Strings.text("SetUp.Step2")
                    Accessible.role: Accessible.StaticText
                    Accessible.ignored: !visible
                    Accessible.name: text
                    font: Fonts.body
                    color: Colors.label
                    wrapMode: Text.WordWrap
                    lineHeightMode: Text.FixedHeight
                    lineHeight: font.pixelSize * 1.2 + 4
                }
            }
            ListCell {
                objectName: "openBrowserLink"
                interactive: true
                accessibleName: Strings.text("SetUp.OpenSafari")
                onClicked: setUp.openExamplePage()
                Text {
                    text: Strings.text("SetUp.OpenSafari")
                    font: Fonts.body
                    color: Colors.accent
                }
            }
        }
    }
}
