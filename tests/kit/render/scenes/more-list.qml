import QtQuick
import Vesmara.Platform
import Brevant
import "parts"

Screen {
    title: Kit.localized("ViewTitle.More")
    height: 560
    MoreList {
        anchors.fill: parent
        githubRepoName: "vesmara/vesmara"
        attributionsViewPath: "attributions"
        ListSection {
            header: ListSectionHeader { text: "Extension" }
            ListCell {
                Row {
                    spacing: 12
                    SymbolImage { width: 22; height: 22; name: "arrow.clockwise"; color: Colors.accent; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: "Refresh Pages Automatically"; font: Fonts.body; color: Colors.label; anchors.verticalCenter: parent.verticalCenter }
                }
            }
        }
    }
}
