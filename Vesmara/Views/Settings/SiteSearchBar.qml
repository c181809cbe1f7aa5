import QtQuick
import Brevant
import Vesmara.Platform
import Vesmara.Views

// The search field over the per-site list and the order beside it. The
// list model does the searching and the ordering (SiteListModel's
// searchText and siteOrder); this only edits them.
//
// From the keyboard: Escape clears the search and hands the focus back to
// the list (`leaveRequested`), Return and the down arrow go to the list's
// first row; the order is a segmented control (left and right arrows).
Item {
    id: bar

    property SiteListModel siteList: null
    readonly property alias searchField: searchField
    readonly property alias orderControl: orderControl

    // Escape or Return in the field: the list should take the focus.
    signal leaveRequested()

    function startSearch() {
        searchField.forceActiveFocus(Qt.ShortcutFocusReason)
        searchField.selectAll()
    }

    implicitHeight: Math.max(field.implicitHeight, orderControl.implicitHeight)

    Rectangle {
        id: field
        anchors.left: parent.left
        anchors.right: orderControl.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: orderControl.implicitHeight
        radius: Platform.isAtLeast26 ? height / 2 : 9
        color: Colors.fill
        FocusRing { target: searchField; inset: -4; radius: field.radius }

        SymbolImage {
            id: magnifier
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 14; height: 14
            name: "magnifyingglass"
            color: Colors.secondaryLabel
        }
        TextInput {
            id: searchField
            objectName: "siteSearchField"
            anchors.left: magnifier.right
            anchors.leftMargin: 6
            anchors.right: clearButton.visible ? clearButton.left : parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: bar.siteList ? bar.siteList.searchText : ""
            onTextChanged: if (bar.siteList && text !== bar.siteList.searchText) bar.siteList.searchText = text
            Accessible.role: Accessible.EditableText
            Accessible.ignored: !visible
            Accessible.name: Strings.text("SiteSettings.Search")
            font: Fonts.body
            color: Colors.label
            selectionColor: Colors.withOpacity(Colors.accent, 0.35)
            selectedTextColor: Colors.label
            selectByMouse: true
            clip: true
            activeFocusOnTab: true
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            Keys.onEscapePressed: {
                text = ""
                bar.leaveRequested()
            }
            Keys.onReturnPressed: bar.leaveRequested()
            Keys.onEnterPressed: bar.leaveRequested()
            Keys.onDownPressed: bar.leaveRequested()
            TextEditMenu { target: searchField }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: searchField.text.length === 0 && !searchField.inputMethodComposing
                text: Strings.text("SiteSettings.Search")
                font: searchField.font
                color: Colors.tertiaryLabel
            }
        }
        // Empties the field (the mouse's Escape).
        SymbolImage {
            id: clearButton
            objectName: "siteSearchClear"
            visible: searchField.text.length > 0
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 14; height: 14
            name: "xmark"
            color: Colors.secondaryLabel
            MouseArea {
                anchors.fill: parent
                anchors.margins: -6
                onClicked: {
                    searchField.text = ""
                    searchField.forceActiveFocus(Qt.MouseFocusReason)
                }
            }
        }
    }

    SegmentedControl {
        id: orderControl
        objectName: "siteOrder"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 156
        title: Strings.text("SiteSettings.Sort")
        Accessible.description: Strings.text(value === "domain" ? "SiteSettings.Sort.Domain" : "SiteSettings.Sort.Added")
        titles: [Strings.text("SiteSettings.Sort.Added"), Strings.text("SiteSettings.Sort.Domain")]
        values: ["added", "domain"]
        value: bar.siteList ? bar.siteList.siteOrder : "added"
        onPicked: value => { if (bar.siteList) bar.siteList.siteOrder = value }
    }
}
