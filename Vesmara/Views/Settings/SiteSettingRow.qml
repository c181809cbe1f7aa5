import QtQuick
import Vesmara.Platform

// One entry of the per-site list: the site's icon (the globe), its domain
// and, under it, its user agent. Neither text has a line limit.
Item {
    id: row

    // The domain.
    property string title: ""
    // The user agent.
    property string subtitle: ""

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
            name: "globe"
            color: Colors.accent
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
    }
}
