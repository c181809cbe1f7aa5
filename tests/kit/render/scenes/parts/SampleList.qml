import QtQuick
import Vesmara.Platform
import Brevant

// Some list content to put overlays and bars on.
GroupedList {
    ListSection {
        header: ListSectionHeader { text: "Global Setting" }
        ListCell {
            accessory: ListCell.Disclosure
            Row {
                spacing: 12
                SymbolImage { width: 22; height: 22; name: "globe"; color: Colors.accent; anchors.verticalCenter: parent.verticalCenter }
                Text { text: "All Websites"; font: Fonts.body; color: Colors.label; anchors.verticalCenter: parent.verticalCenter }
            }
        }
    }
    ListSection {
        header: ListSectionHeader { text: "Per-Site Settings" }
        Repeater {
            model: ["example.com", "news.example.org", "shop.example.net", "maps.example.io"]
            ListCell {
                required property string modelData
                accessory: ListCell.Disclosure
                Column {
                    spacing: 2
                    Text { text: modelData; font: Fonts.body; color: Colors.label }
                    Text { text: "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)"; font: Fonts.caption; color: Colors.secondaryLabel; width: parent.width; elide: Text.ElideRight }
                }
            }
        }
    }
}
