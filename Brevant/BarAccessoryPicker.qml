import QtQuick
import Brevant
import QtQml
import Vesmara.Platform

// A menu-style picker for a bar strip: its face is the pill label in white on
// the app's accent colour; choosing one of pickerItems sets selection.
//
//   BarAccessoryPicker {
//       icon: "globe"; text: "Viewport"
//       selection: model.viewport
//       onSelectionChanged: model.viewport = selection
//       PickerOption { text: "Viewport.Desktop"; value: "desktop" }
//       PickerOption { text: "Viewport.Mobile"; value: "mobile" }
//   }
Item {
    id: picker
    property string icon: ""
    property string text: ""
    property var selection
    default property list<PickerOption> pickerItems
    readonly property alias menu: menu
    readonly property alias pressed: tap.pressed

    implicitWidth: face.implicitWidth
    implicitHeight: face.implicitHeight
    activeFocusOnTab: true
    opacity: enabled ? (tap.pressed ? 0.7 : 1) : 0.4

    Accessible.role: Accessible.ComboBox
    Accessible.ignored: !visible
    Accessible.name: face.label.text

    function open() {
        menu.popup(picker, 0, picker.height + 6)
    }
    // Chooses the option at the index, as tapping its menu row does.
    function choose(index) {
        if (index >= 0 && index < pickerItems.length)
            selection = pickerItems[index].value
    }

    PillLabel {
        id: face
        anchors.fill: parent
        icon: picker.icon
        text: picker.text
        foreground: "#ffffff"
        background: Colors.accent
    }
    TapHandler {
        id: tap
        onTapped: picker.open()
    }
    Keys.onSpacePressed: open()

    KitMenu {
        id: menu
        title: face.label.text
        Instantiator {
            model: picker.pickerItems
            delegate: KitMenuItem {
                required property var modelData
                required property int index
                text: Strings.text(modelData.text)
                symbol: modelData.icon
                checkable: true
                checked: picker.selection === modelData.value
                onTriggered: picker.choose(index)
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
