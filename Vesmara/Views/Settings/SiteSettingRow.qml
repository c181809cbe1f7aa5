import QtQuick
import Vesmara.Platform
import Vesmara.Views

// One entry of the per-site list: the site's icon, its domain and, under
// it, its user agent (neither text has a line limit), the viewport when the
// entry sets one, and for an entry that does nothing in the browser a line
// that says why. The icon is the globe
// until the site's own icon arrives; the row asks for it once, when it is
// first shown.
Item {
    id: row

    // The domain.
    property string title: ""
    // The user agent.
    property string subtitle: ""
    // Why the entry does nothing ("" when it applies).
    property string note: ""
    // The viewport the entry sets: its case's name ("desktop", "tablet",
    // "mobile") and its shown name; no line without one.
    property string viewport: ""
    property string viewportName: ""
    // Looks up the site's icon (SiteListModel.faviconLoader); none, none
    // is looked up.
    property QtObject faviconLoader: null
    readonly property alias favicon: favicon

    implicitWidth: 20 + 16 + texts.implicitWidth
    implicitHeight: Math.max(20, texts.implicitHeight)

    Item {
        id: icon
        objectName: "siteIcon"
        width: 20
        height: 20
        anchors.verticalCenter: parent.verticalCenter

        SymbolImage {
            objectName: "siteIconPlaceholder"
            anchors.fill: parent
            visible: !favicon.hasFavicon
            name: "globe"
            color: Colors.accent
        }
        SiteFavicon {
            id: favicon
            objectName: "siteFavicon"
            anchors.fill: parent
            title: row.title
            loader: row.faviconLoader
            radius: 2
        }
    }

    Column {
        id: texts
        x: icon.width + 16
        width: row.width - x
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "siteTitle"
            width: parent.width
            text: row.title
            font: Fonts.body
            color: Colors.label
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "siteSubtitle"
            width: parent.width
            text: row.subtitle
            font: Fonts.caption
            color: Colors.secondaryLabel
            wrapMode: Text.Wrap
        }
        Row {
            objectName: "siteViewport"
            visible: row.viewportName.length > 0
            spacing: 4
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                width: 14; height: 14
                name: row.viewport === "desktop" ? "desktopcomputer" : row.viewport === "tablet" ? "ipad"
                      : row.viewport === "mobile" ? "iphone" : ""
                color: Colors.secondaryLabel
            }
            Text {
                objectName: "siteViewportName"
                anchors.verticalCenter: parent.verticalCenter
                text: row.viewportName
                font: Fonts.caption
                color: Colors.secondaryLabel
            }
        }
        Text {
            objectName: "siteNote"
            visible: row.note.length > 0
            width: parent.width
            text: row.note
            // The row that shows it says it (its description).
            Accessible.ignored: true
            font: Fonts.caption
            color: Colors.red
            wrapMode: Text.Wrap
        }
    }
}
