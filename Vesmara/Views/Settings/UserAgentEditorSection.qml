import QtQuick
import Brevant
import Vesmara.Platform
import Vesmara.Views

// The user-agent section of an editing screen: the text itself, a menu that
// fills it in (and the viewport) from a preset, and, when wanted and the
// pasteboard holds text, a paste button in the header. Everything it
// changes goes into `binding`; it stores nothing itself.
//
// A user agent is one line: Return does not break the line but emits
// `submitted` (an editor confirms), and the binding drops any line break
// that comes in otherwise (pasted, or typed with a modifier).
ListSection {
    id: section

    property UserAgentBinding binding: null
    property bool showPasteButton: false
    // The "Shared.SelectPreset" row with its preset menu (an editor of a
    // preset itself has none).
    property bool showsPresetMenu: true
    // Shown while the text is empty.
    property string placeholderText: ""
    readonly property UserAgentEditorModel model: editor
    readonly property alias textEditor: textEditor
    readonly property alias presetMenu: presetMenu
    readonly property alias presetRow: presetRow

    // Return or Enter in the text.
    signal submitted()

    footerText: Strings.text("About.UserAgent")

    UserAgentEditorModel {
        id: editor
        services: appServices
        binding: section.binding
        showPasteButton: section.showPasteButton
    }

    header: Item {
        implicitHeight: Math.max(headerLabel.implicitHeight, pasteLabel.implicitHeight)

        Text {
            id: headerLabel
            anchors.verticalCenter: parent.verticalCenter
            text: Strings.text("UserAgent").toUpperCase()
            Accessible.role: Accessible.Heading
            Accessible.name: Strings.text("UserAgent")
            Accessible.ignored: !visible
            font: Fonts.footnote
            color: Colors.secondaryLabel
        }
        // Shown in its own letter case. (A MouseArea rather than a tap
        // handler: it takes the press for itself, so a press here never also
        // counts for what lies under the section, such as a sheet's dimmed
        // surroundings.)
        Item {
            id: pasteButton
            objectName: "pasteButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: pasteLabel.implicitWidth
            implicitHeight: pasteLabel.implicitHeight
            width: implicitWidth
            height: implicitHeight
            visible: editor.pasteButtonShown
            opacity: pasteArea.pressed ? 0.5 : 1
            activeFocusOnTab: visible
            Accessible.role: Accessible.Button
            Accessible.name: Strings.text("Shared.Paste")
            Accessible.description: Strings.text("UserAgent")
            Accessible.ignored: !visible
            Accessible.onPressAction: editor.paste()
            Keys.onReturnPressed: editor.paste()
            Keys.onEnterPressed: editor.paste()
            Keys.onSpacePressed: editor.paste()
            FocusRing { target: pasteButton; inset: -4; radius: 6 }

            Row {
                id: pasteLabel
                spacing: 4
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 15; height: 15
                    name: "doc.on.clipboard"
                    color: Colors.accent
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Strings.text("Shared.Paste")
                    font: Fonts.make(Fonts.footnoteSize, Font.DemiBold)
                    color: Colors.accent
                }
            }
            MouseArea {
                id: pasteArea
                anchors.fill: parent
                anchors.margins: -8
                onClicked: editor.paste()
            }
        }
    }

    ListCell {
        topPadding: 6
        bottomPadding: 6
        rightPadding: 12

        Flickable {
            id: scroller
            implicitHeight: 120
            height: 120
            contentWidth: width
            contentHeight: textEditor.height
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            // Keeps the cursor in sight while typing.
            function ensureVisible(rect) {
                if (contentY > rect.y)
                    contentY = rect.y
                else if (contentY + height < rect.y + rect.height)
                    contentY = rect.y + rect.height - height
            }

            // Around the whole box, which takes clicks everywhere: the text
            // is at least as tall as the box.
            FocusRing { parent: scroller; target: textEditor; inset: 0; radius: 6 }

            TextEdit {
                id: textEditor
                objectName: "userAgentText"
                width: scroller.width
                height: Math.max(implicitHeight, scroller.height)
                topPadding: 4
                bottomPadding: 4
                text: section.binding ? section.binding.userAgent : ""
                Accessible.role: Accessible.EditableText
                Accessible.ignored: !visible
                Accessible.name: Strings.text("UserAgent")
                Accessible.description: text.length === 0 ? section.placeholderText : ""
                onTextChanged: {
                    if (section.binding && text !== section.binding.userAgent)
                        section.binding.userAgent = text
                }
                onCursorRectangleChanged: scroller.ensureVisible(cursorRectangle)
                // A user agent holds no tab: Tab moves the keyboard focus on.
                activeFocusOnTab: true
                Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                // One line: Return submits instead of breaking it.
                Keys.onReturnPressed: section.submitted()
                Keys.onEnterPressed: section.submitted()
                font: Fonts.monospaced(14)
                color: Colors.label
                selectionColor: Colors.withOpacity(Colors.accent, 0.35)
                selectedTextColor: Colors.label
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText

                Text {
                    objectName: "userAgentPlaceholder"
                    x: textEditor.leftPadding
                    y: textEditor.topPadding
                    width: textEditor.width - x
                    visible: textEditor.text.length === 0 && !textEditor.inputMethodComposing
                    text: section.placeholderText
                    font: textEditor.font
                    color: Colors.tertiaryLabel
                    wrapMode: Text.Wrap
                }
                TextEditMenu { target: textEditor }
            }
        }
    }

    ListCell {
        id: presetRow
        objectName: "selectPresetRow"
        visible: section.showsPresetMenu
        interactive: true
        accessibleName: Strings.text("Shared.SelectPreset")
        Accessible.role: Accessible.ButtonMenu
        onClicked: presetMenu.popup(presetRow, 12, presetRow.height)

        Text {
            text: Strings.text("Shared.SelectPreset")
            font: Fonts.body
            color: Colors.accent
        }
    }

    PresetsSection {
        id: presetMenu
        model: editor.presets
    }
}
