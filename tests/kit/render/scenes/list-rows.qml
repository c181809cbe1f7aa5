import QtQuick
import Vesmara.Platform
import Brevant
import "parts"

Screen {
    title: "Rows"
    height: 800

    GroupedList {
        anchors.fill: parent
        ListSection {
            header: ListSectionHeader { text: "Rows with images" }
            ListCell {
                separatorLeadingInset: 62
                ListRow { image: "ListIcon.GitHub"; title: "More.GitHub"; subtitle: "vesmara/vesmara"; includeSpacer: true; bundle: Kit.bundle }
            }
            ListCell {
                separatorLeadingInset: 62
                accessory: ListCell.Disclosure
                ListRow { image: "ListIcon.Attributions"; title: "More.Attributions"; bundle: Kit.bundle }
            }
            ListCell {
                ListRow { image: "ListIcon.GitHub"; title: "Untranslated.Key.Shown.As.Is"; bundle: Kit.bundle }
            }
        }
        ListSection {
            header: ListSectionHeader { text: "App Icon" }
            ListCell {
                separatorLeadingInset: 92
                ListAppIconRow { icon: AppIcon { name: "Default" } }
            }
            ListCell {
                ListAppIconRow { icon: AppIcon { name: "Missing Preview"; imageName: "Night" } }
            }
        }
        ListSection {
            header: ListSectionHeader { text: "A very long section header that cannot possibly fit on one line" }
            footerText: "Long headers keep one line: they are set a little tighter, then lose characters from the middle."
            ListCell { Text { text: "Row"; font: Fonts.body; color: Colors.label } }
        }
    }
}
