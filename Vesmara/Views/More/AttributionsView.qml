import QtQuick
import QtQuick.Controls
import Brevant
import Vesmara.Platform
import Vesmara.Views

// Credits: the public sources the version check reads (what each gives and
// its page), the libraries and fonts the app is built with (each with its
// licence's name and its homepage; the row opens the full licence text as
// the package publishes it), and the translations. Names and texts are
// shown as they are, and every address is a link that opens in the web
// browser. Tab goes from row to link; Escape goes back.
NavigationScreen {
    id: screen

    readonly property AttributionsModel model: attributions
    readonly property alias list: list
    readonly property alias libraryRows: libraryRows

    title: Strings.text("More.Attribution")
    largeTitle: false

    AttributionsModel {
        id: attributions
        services: appServices
    }

    function entriesOfKind(kind) { return attributions.entries.filter(entry => entry.kind === kind) }
    // Pushes the full licence text of the library with that id.
    function showLicenseText(id) {
        const entry = attributions.entries.find(e => e.id === id)
        if (entry && screen.navigationStack)
            screen.navigationStack.push(licenseTextScreen, { sectionId: entry.id, name: entry.name })
    }

    // The row whose full text was opened takes the focus back.
    property Item focusOnReturn: null
    StackView.onActivated: {
        if (focusOnReturn) {
            focusOnReturn.forceActiveFocus(Qt.TabFocusReason)
            focusOnReturn = null
        } else if (!Window.activeFocusItem || !isInside(Window.activeFocusItem)) {
            screen.forceActiveFocus()
        }
    }
    function isInside(item) {
        for (let p = item; p; p = p.parent)
            if (p === screen) return true
        return false
    }
    Keys.onEscapePressed: if (screen.navigationStack) screen.navigationStack.pop()

    GroupedList {
        id: list
        objectName: "attributionsList"
        anchors.fill: parent
        scrollContentBackgroundHidden: true
        bottomPadding: 32 + screen.bottomInset

        ListSection {
            objectName: "dataSourcesSection"
            headerText: Strings.text("Attributions.DataSources")
            Repeater {
                model: screen.entriesOfKind("dataSource")
                delegate: ListCell {
                    id: sourceRow
                    required property var modelData
                    objectName: "entry." + modelData.id
                    Column {
                        spacing: 4
                        Text {
                            objectName: "entryName"
                            width: parent.width
                            text: sourceRow.modelData.name
                            font: Fonts.body
                            color: Colors.label
                            wrapMode: Text.Wrap
                        }
                        Text {
                            objectName: "entryDescription"
                            width: parent.width
                            text: sourceRow.modelData.description
                            textFormat: Text.PlainText
                            font: Fonts.footnote
                            color: Colors.secondaryLabel
                            wrapMode: Text.Wrap
                        }
                        AttributionLink {
                            objectName: "entryHomepage"
                            width: Math.min(implicitWidth, parent.width)
                            address: sourceRow.modelData.homepage
                            shownText: sourceRow.modelData.homepageText
                        }
                    }
                }
            }
        }

        ListSection {
            objectName: "librariesSection"
            headerText: Strings.text("Attributions.Libraries")
            footerText: Strings.text("Attributions.Libraries.Footer")
            Repeater {
                id: libraryRows
                model: screen.entriesOfKind("library")
                delegate: ListCell {
                    id: libraryRow
                    required property var modelData
                    objectName: "entry." + modelData.id
                    accessory: ListCell.Disclosure
                    Accessible.role: Accessible.Link
                    Accessible.name: modelData.name
                    Accessible.description: modelData.licenseName
                    onClicked: {
                        screen.focusOnReturn = libraryRow
                        screen.showLicenseText(modelData.id)
                    }
                    Column {
                        spacing: 3
                        Text {
                            objectName: "entryName"
                            width: parent.width
                            text: libraryRow.modelData.name
                            font: Fonts.body
                            color: Colors.label
                            wrapMode: Text.Wrap
                        }
                        Text {
                            objectName: "entryLicense"
                            width: parent.width
                            text: libraryRow.modelData.licenseName
                            font: Fonts.subheadline
                            color: Colors.secondaryLabel
                            wrapMode: Text.Wrap
                        }
                        AttributionLink {
                            objectName: "entryHomepage"
                            width: Math.min(implicitWidth, parent.width)
                            address: libraryRow.modelData.homepage
                            shownText: libraryRow.modelData.homepageText
                        }
                    }
                }
            }
        }

        ListSection {
            objectName: "notesSection"
            Repeater {
                model: screen.entriesOfKind("note")
                delegate: ListCell {
                    id: noteRow
                    required property var modelData
                    objectName: "entry." + modelData.id
                    Column {
                        spacing: 4
                        Text {
                            objectName: "entryName"
                            width: parent.width
                            text: noteRow.modelData.name
                            font: Fonts.body
                            color: Colors.label
                        }
                        Text {
                            objectName: "entryDescription"
                            width: parent.width
                            text: noteRow.modelData.description
                            textFormat: Text.PlainText
                            font: Fonts.footnote
                            color: Colors.secondaryLabel
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
    }

    Component {
        id: licenseTextScreen
        LicenseTextView {}
    }
}
