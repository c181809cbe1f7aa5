import QtQuick
import QtQuick.Controls
import Vesmara.Platform
import Vesmara.Views

// The full licence text of one library or font, as its package publishes
// it, in a small monospaced face with its line breaks; titled with the
// library's name. The list builds only the pieces on screen (see
// AttributionsModel), so the longest licences cost nothing until scrolled
// to. The keyboard scrolls it (arrows, Page Up/Down, Space, Home/End);
// Escape goes back.
NavigationScreen {
    id: screen

    // The entry's id in the Attributions (AttributionsModel.entries).
    property string sectionId: ""
    property string name: ""
    readonly property AttributionsModel model: pieces
    readonly property alias list: list

    title: name
    largeTitle: false

    AttributionsModel {
        id: pieces
        sectionId: screen.sectionId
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
        objectName: "licenseTextList"
        anchors.fill: parent
        focus: true
        clip: true
        model: pieces
        topMargin: 16
        bottomMargin: 32 + screen.bottomInset
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 600
        // Scrolled by the keys below, not moved from piece to piece.
        keyNavigationEnabled: false
        Accessible.role: Accessible.Document
        Accessible.name: screen.name

        delegate: Item {
            id: piece
            required property string text
            required property bool isLast
            // A readable column, centred in a wide window, as the grouped lists keep.
            width: ListView.view.width
            height: licenseText.implicitHeight
            Text {
                id: licenseText
                objectName: "licenseText"
                width: Math.min(parent.width, 720) - 40
                x: Math.round((parent.width - width) / 2)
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
