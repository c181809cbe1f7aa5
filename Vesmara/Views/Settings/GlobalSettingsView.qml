import QtQuick
import Vesmara.Platform
import Vesmara.Views

// The user agent and viewport used for every site without a setting of its
// own. Both are live views of the shared store: every keystroke, paste and
// preset pick is stored at once and raises the extension's update flag.
NavigationScreen {
    id: screen

    // The Settings screen's model of the two values, which this screen
    // edits in place.
    property GlobalSettingsModel settings: null
    readonly property GlobalSettingsModel model: settings
    readonly property alias userAgentSection: userAgentSection
    readonly property alias viewportSection: viewportSection

    title: Strings.text("ViewTitle.GlobalSettings")
    largeTitle: false

    GroupedList {
        id: list
        objectName: "globalSettingsList"
        anchors.fill: parent
        scrollContentBackgroundHidden: true
        bottomPadding: 32 + screen.bottomInset
        onMovementStarted: {
            Qt.inputMethod.hide()
            screen.forceActiveFocus()
        }

        ListSection {
            ListCell {
                Text {
                    objectName: "globalDescription"
                    text: Strings.text("GlobalSettings.Description")
                    Accessible.role: Accessible.StaticText
                    Accessible.ignored: !visible
                    Accessible.name: text
                    font: Fonts.subheadline
                    color: Colors.secondaryLabel
                    wrapMode: Text.Wrap
                }
            }
        }

        UserAgentEditorSection {
            id: userAgentSection
            objectName: "userAgentSection"
            binding: screen.settings
            showPasteButton: true
            placeholderText: Strings.text("UserAgent.BrowserOwn")
        }

        ViewportPickerSection {
            id: viewportSection
            objectName: "viewportSection"
            binding: screen.settings
            isOptional: false
        }
    }
}
