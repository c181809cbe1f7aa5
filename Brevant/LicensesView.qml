import QtQuick
import Brevant
import Vesmara.Platform

// A ready-made licences screen: a grouped list with one section per licence,
// headed by the library's name, holding the licence text verbatim in a small
// monospaced face.
//
//   LicensesView { licenses: [ License { libraryName: "zlib"; text: "..." } ] }
Item {
    id: view

    property list<License> licenses

    readonly property string title: Kit.localized("ViewTitle.Attributions")
    readonly property alias list: list
    readonly property int sectionCount: repeater.count

    GroupedList {
        id: list
        anchors.fill: parent
        listStyle: GroupedList.Grouped

        Repeater {
            id: repeater
            model: view.licenses.length
            delegate: ListSection {
                id: section
                required property int index
                // Null once its License is destroyed, before the list is.
                readonly property License modelData: view.licenses[index]
                objectName: "license:" + (modelData?.libraryName ?? "")
                header: ListSectionHeader {
                    text: section.modelData?.libraryName ?? ""
                    font: Fonts.make(Fonts.bodySize, Font.Bold)
                }
                ListCell {
                    Text {
                        objectName: "licenseText"
                        text: section.modelData?.text ?? ""
                        font: Fonts.monospaced(Fonts.captionSize)
                        color: Colors.label
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }
}
