import QtQuick
import QtQuick.Controls
import Brevant
import Vesmara.Platform
import Vesmara.Views

// Credits: the public sources the version check reads, the licence texts of
// the libraries and fonts the app is built with (each as its package
// publishes it), and the translations. Titles and texts are shown as they
// are, the texts in a small monospaced face with their line breaks.
//
// The list builds only the pieces on screen (see AttributionsModel), so
// the longest licences cost nothing until scrolled to. The keyboard
// scrolls it (arrows, Page Up/Down, Home/End); Escape goes back.
NavigationScreen {
    id: screen

    readonly property AttributionsModel model: attributions
    readonly property alias list: list

    title: Strings.text("More.Attribution")
    largeTitle: false

    AttributionsModel {
        id: attributions
        services: appServices
    }

    StackView.onActivated: list.forceActiveFocus()

    function scrollBy(distance) {
        const top = list.originY - list.topMargin
        const bottom = Math.max(top, list.originY + list.contentHeight + list.bottomMargin - list.height)
        list.contentY = Math.max(top, Math.min(bottom, list.contentY + distance))
    }

    ListView {
        id: list
        objectName: "attributionsList"
        anchors.fill: parent
        focus: true
        clip: true
        model: attributions
        topMargin: 8
        bottomMargin: 32 + screen.bottomInset
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 600
        // Scrolled by the keys below, not moved from piece to piece.
        keyNavigationEnabled: false

        delegate: Column {
            id: piece
            required property string sectionId
            required property string name
            required property string text
            required property bool isFirst
            required property bool isLast

            objectName: isFirst ? "section." + sectionId : ""
            // A readable column, centred in a wide window, as the grouped lists keep.
            width: Math.min(ListView.view.width, 720)
            x: Math.round((ListView.view.width - width) / 2)

            Item {
                width: parent.width
                height: piece.isFirst ? header.implicitHeight + 26 : 0
                visible: piece.isFirst
                ListSectionHeader {
                    id: header
                    objectName: "sectionTitle"
                    x: 20
                    y: 18
                    width: parent.width - 40
                    // The name as it is, not looked up in a string table.
                    bundle: null
                    text: piece.name
                }
            }
            Text {
                objectName: "licenseText"
                x: 20
                width: parent.width - 40
                bottomPadding: piece.isLast ? 8 : 0
                text: piece.text
                textFormat: Text.PlainText
                font: Fonts.monospaced(Fonts.captionSize)
                color: Colors.label
                wrapMode: Text.Wrap
            }
        }

        Keys.onUpPressed: screen.scrollBy(-40)
        Keys.onDownPressed: screen.scrollBy(40)
        Keys.onPressed: event => {
            switch (event.key) {
            case Qt.Key_PageUp: screen.scrollBy(-(list.height - 60)); break
            case Qt.Key_PageDown:
            case Qt.Key_Space: screen.scrollBy(list.height - 60); break
            case Qt.Key_Home: list.positionViewAtBeginning(); break
            case Qt.Key_End: list.positionViewAtEnd(); break
            case Qt.Key_Escape:
            case Qt.Key_Back:
                if (screen.navigationStack) screen.navigationStack.pop()
                break
            default: return
            }
            event.accepted = true
        }
    }
}
