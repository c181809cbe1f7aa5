import QtQuick
import Brevant
import Vesmara.Platform
import Vesmara.Views

// The viewport section: a picker with "Default", then the desktop, tablet
// and mobile layouts. It writes the choice into `binding`; see
// ViewportPickerModel for isOptional.
ListSection {
    id: section

    property UserAgentBinding binding: null
    property bool isOptional: true
    readonly property ViewportPickerModel model: picker
    readonly property alias menu: choices

    headerText: Strings.text("Viewport")
    footerText: Strings.text("About.Viewport")

    ViewportPickerModel {
        id: picker
        services: appServices
        binding: section.binding
        isOptional: section.isOptional
    }

    ListCell {
        id: pickerRow
        objectName: "viewportPickerRow"
        interactive: true
        accessibleName: Strings.text("Viewport")
        Accessible.role: Accessible.ButtonMenu
        Accessible.description: picker.selectedIndex >= 0 ? picker.titles[picker.selectedIndex] : ""
        onClicked: choices.popup(pickerRow, pickerRow.width - choices.width - 8, pickerRow.height)

        Item {
            implicitHeight: Math.max(title.implicitHeight, value.implicitHeight)

            Text {
                id: title
                anchors.verticalCenter: parent.verticalCenter
                text: Strings.text("Viewport")
                font: Fonts.body
                color: Colors.label
            }
            Row {
                id: value
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Text {
                    objectName: "viewportChoice"
                    anchors.verticalCenter: parent.verticalCenter
                    text: picker.selectedIndex >= 0 ? picker.titles[picker.selectedIndex] : ""
                    font: Fonts.body
                    color: Colors.secondaryLabel
                }
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 9; height: 14
                    name: "chevron.up.chevron.down"
                    color: Colors.secondaryLabel
                }
            }
        }
    }

    KitMenu {
        id: choices
        objectName: "viewportMenu"
        title: Strings.text("Viewport")
        implicitWidth: 220

        Instantiator {
            model: picker.titles
            delegate: KitMenuItem {
                required property string modelData
                required property int index
                objectName: "viewportChoice." + index
                text: modelData
                checkable: true
                checked: picker.selectedIndex === index
                onTriggered: {
                    picker.choose(index)
                    // Triggering toggled the item; the model decides.
                    checked = Qt.binding(() => picker.selectedIndex === index)
                }
            }
            onObjectAdded: (index, object) => choices.insertItem(index, object)
            onObjectRemoved: (index, object) => choices.removeItem(object)
        }
    }
}
