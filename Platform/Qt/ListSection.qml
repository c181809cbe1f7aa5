import QtQuick
import Vesmara.Platform

// One section of a GroupedList: an optional header, its rows (ListCell items)
// on a card, and an optional footer text. The header text is a heading and
// the footer a text for assistive technology (and the rows a list, when it
// is named).
//
//   header: any item (a ListSectionHeader, a row with a button, ...);
//   headerText / footerText: plain texts in the platform's section style.
Column {
    id: section

    property Item header: null
    property string headerText: ""
    property string footerText: ""
    // When set, the rows are a list of that name for assistive technology.
    property string accessibleListName: ""
    default property alias rows: rowColumn.data

    // The list this section lives in (found through the parent chain).
    readonly property var list: {
        for (let p = parent; p; p = p.parent)
            if (p.listStyle !== undefined && p.cardMargin !== undefined)
                return p
        return null
    }
    readonly property real cardMargin: list ? list.cardMargin : 16
    readonly property real cardRadius: list ? list.cardRadius : 10
    readonly property bool inset: list ? list.listStyle === GroupedList.InsetGrouped : true
    readonly property bool hasRows: rowColumn.height > 0

    width: parent ? parent.width : 0
    spacing: 0
    topPadding: (header || headerText.length > 0) ? 18 : 34

    onHeaderChanged: if (header) header.parent = headerHolder

    Item {
        id: headerHolder
        // Whether there is a header at all; not `visible`, which also
        // follows the items around and would tie the height to them.
        readonly property bool shown: section.header !== null || section.headerText.length > 0
        visible: shown
        x: section.cardMargin + (section.inset ? 4 : 16)
        width: section.width - 2 * x
        height: shown ? (section.header ? section.header.implicitHeight : plainHeader.implicitHeight) + 8 : 0

        Text {
            id: plainHeader
            visible: section.header === null
            width: parent.width
            text: section.headerText.toUpperCase()
            Accessible.role: Accessible.Heading
            Accessible.name: section.headerText
            Accessible.ignored: !visible || section.headerText.length === 0
            font: Fonts.footnote
            color: Colors.secondaryLabel
            elide: Text.ElideRight
        }

        Binding {
            when: section.header !== null
            target: section.header
            property: "width"
            value: headerHolder.width
        }
    }

    Item {
        id: card
        x: section.cardMargin
        width: section.width - 2 * section.cardMargin
        height: rowColumn.implicitHeight
        Accessible.role: Accessible.List
        Accessible.name: section.accessibleListName
        Accessible.ignored: section.accessibleListName.length === 0 || !visible

        Rectangle {
            anchors.fill: parent
            visible: section.hasRows
            radius: section.cardRadius
            color: Colors.secondaryGroupedBackground
        }
        // Full-width sections sit between hairlines.
        Hairline {
            visible: !section.inset && section.hasRows
            width: parent.width
        }
        Hairline {
            visible: !section.inset && section.hasRows
            y: parent.height - height
            width: parent.width
        }

        Column {
            id: rowColumn
            width: parent.width
            // The last visible row, which draws no separator under it.
            property Item lastRow: null
            onPositioningComplete: {
                let last = null
                for (let i = 0; i < children.length; ++i)
                    if (children[i].visible && children[i].height > 0)
                        last = children[i]
                lastRow = last
            }
        }
    }

    Text {
        visible: section.footerText.length > 0
        x: section.cardMargin + 16
        width: section.width - 2 * x
        topPadding: 7
        text: section.footerText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
        font: Fonts.footnote
        color: Colors.secondaryLabel
        wrapMode: Text.Wrap
    }
}
