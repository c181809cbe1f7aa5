import QtQuick
import Vesmara.Platform

// What the per-site section shows while it has no entries.
Item {
    id: placeholder

    implicitHeight: column.implicitHeight + 2 * 28
    implicitWidth: column.implicitWidth

    Column {
        id: column
        width: parent.width
        y: 28
        spacing: 0

        SymbolImage {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 46
            height: 46
            name: "plus.square.on.square"
            color: Colors.secondaryLabel
        }
        Item { width: 1; height: 14 }
        Text {
            objectName: "emptyTitle"
            width: parent.width
            text: Strings.text("SiteSettings.EmptyText.Title")
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
            font: Fonts.make(Fonts.title3Size, Font.Bold)
            color: Colors.label
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 6 }
        Text {
            objectName: "emptyText"
            width: parent.width
            text: Strings.text("SiteSettings.EmptyText.Text")
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
            font: Fonts.subheadline
            color: Colors.secondaryLabel
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeight: 1.1
        }
    }
}
