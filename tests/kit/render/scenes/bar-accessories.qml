import QtQuick
import Vesmara.Platform
import Brevant
import "parts"

Screen {
    id: screen
    title: "Presets"
    height: 640

    SampleList { anchors.fill: parent; topPadding: 72; bottomPadding: 90 }

    BarAccessory {
        placement: "top"
        anchors.top: parent.top
        Row {
            padding: 12
            leftPadding: 16
            spacing: 10
            BarAccessoryPicker {
                icon: "eye"
                text: "Visible"
                selection: "visible"
                PickerOption { text: "Visible"; value: "visible"; icon: "eye" }
                PickerOption { text: "Hidden"; value: "hidden"; icon: "eye.slash" }
            }
            BarAccessoryMenu {
                icon: "ellipsis.circle"
                text: "More"
                KitMenuItem { text: "Copy User Agent" }
            }
        }
    }
    BarAccessory {
        placement: "bottom"
        anchors.bottom: parent.bottom
        Row {
            padding: 12
            leftPadding: 16
            topPadding: 12
            bottomPadding: 20
            spacing: 10
            BarAccessoryButton { icon: "plus"; text: "New Preset"; isTextLight: true }
            BarAccessoryButton { icon: "arrow.clockwise"; text: "Reload"; isSecondary: true }
        }
    }
}
