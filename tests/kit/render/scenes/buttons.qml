import QtQuick
import Vesmara.Platform
import Brevant
import "parts"

Screen {
    title: "Buttons"
    height: 760

    Column {
        x: 16
        width: parent.width - 32
        spacing: 14
        topPadding: 8

        Text { text: "BAR BUTTONS"; font: Fonts.footnote; color: Colors.secondaryLabel }
        Flow {
            width: parent.width
            spacing: 10
            BarAccessoryButton { icon: "plus"; text: "Accent"; }
            BarAccessoryButton { icon: "plus"; text: "Light text"; isTextLight: true }
            BarAccessoryButton { icon: "checkmark"; text: "Green"; accentColor: Colors.green; isTextLight: true }
            BarAccessoryButton { icon: "arrow.clockwise"; text: "Secondary"; isSecondary: true }
            BarAccessoryButton { text: "Text only"; isSecondary: true }
            BarAccessoryMenu { icon: "ellipsis.circle"; text: "Menu" }
            BarAccessoryPicker { icon: "iphone"; text: "Picker" }
        }

        Text { text: "ACTION BUTTONS"; font: Fonts.footnote; color: Colors.secondaryLabel; topPadding: 8 }
        ActionButton { text: "Open Settings"; icon: "gearshape"; isPrimary: true }
        ActionButton { text: "Open Example Page"; icon: "safari"; isPrimary: false }

        Text { text: "LABELS AND CLOSE"; font: Fonts.footnote; color: Colors.secondaryLabel; topPadding: 8 }
        Row {
            spacing: 16
            Rectangle {
                width: large.implicitWidth; height: large.implicitHeight + 8
                radius: 12
                color: Colors.secondaryGroupedBackground
                LargeButtonLabel { id: large; anchors.centerIn: parent; iconName: "square.and.arrow.up"; text: "Share" }
            }
            Rectangle {
                width: large2.implicitWidth; height: large2.implicitHeight + 8
                radius: 12
                color: Colors.secondaryGroupedBackground
                LargeButtonLabel { id: large2; anchors.centerIn: parent; text: "Text Only" }
            }
            CloseButton { anchors.verticalCenter: parent.verticalCenter }
        }
    }
}
