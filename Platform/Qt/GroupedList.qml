import QtQuick
import Vesmara.Platform

// A scrolling list of ListSection items.
//
//   GroupedList {
//       listStyle: GroupedList.InsetGrouped
//       ListSection { header: ListSectionHeader { text: "..." }; ListCell { ... } }
//   }
//
// InsetGrouped draws each section as a rounded card inset from the edges;
// Grouped draws full-width sections between hairlines. With
// scrollContentBackgroundHidden the list draws no background of its own, so a
// background behind it (a gradient) shows through. In a wide list the
// sections keep a readable width (cards of at most about 680 points) and
// stay centred.
Flickable {
    id: list

    enum Style { InsetGrouped, Grouped }

    property int listStyle: GroupedList.InsetGrouped
    property bool scrollContentBackgroundHidden: false
    property real topPadding: 8
    property real bottomPadding: 32
    default property alias sections: column.data
    // The widest the sections grow, card margins included.
    property real maximumContentWidth: 680 + 2 * cardMargin

    // Distance of an inset card from the list's edges.
    readonly property real cardMargin: listStyle === GroupedList.InsetGrouped ? (width >= 600 ? 20 : 16) : 0
    readonly property real cardRadius: listStyle === GroupedList.InsetGrouped ? (Platform.isAtLeast26 ? 22 : 10) : 0
    readonly property alias sectionColumn: column

    contentWidth: width
    contentHeight: column.implicitHeight + topPadding + bottomPadding
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Rectangle {
        parent: list
        anchors.fill: parent
        z: -1
        visible: !list.scrollContentBackgroundHidden
        color: Colors.groupedBackground
    }

    Column {
        id: column
        y: list.topPadding
        width: Math.min(list.width, list.maximumContentWidth)
        x: Math.round((list.width - width) / 2)
        spacing: 0
    }
}
