import QtQuick

// A screen shown in a NavigationStack. The stack draws its bar from these
// properties: the title (a localized text), large or inline, and an optional
// trailing bar item.
Item {
    id: screen

    property string title: ""
    property bool largeTitle: true
    property bool gradientBackground: true
    property Component trailingBarItem: null
    // The list whose content the large title heads and collapses with; by
    // default the first list among the screen's own children.
    property Flickable scrollView: null
    // Space the tab bar covers at the bottom; scrolling content keeps clear of it.
    property real bottomInset: 0
    // Set by the stack that shows the screen.
    property Item navigationStack: null
}
