import QtQuick
import Brevant
import Vesmara.Platform

// A list row: a 30-point image asset, then a title in body size over an
// optional caption-size subtitle in the secondary colour; 16 points between
// image and texts, 2 between the texts. With includeSpacer the row fills its
// width and the texts keep to the leading edge; without it the row is only as
// wide as its content. Texts and image come from bundle (the main bundle
// unless given, for example Kit.bundle).
Item {
    id: row
    property string image: ""
    property string title: ""
    // A localization key, or null for no subtitle.
    property var subtitle: null
    property bool includeSpacer: false
    property ResourceBundle bundle: Platform.mainBundle

    readonly property bool hasSubtitle: subtitle !== null && subtitle !== undefined
    readonly property string titleText: bundle && bundle.hasText(title) ? bundle.text(title) : title
    readonly property string subtitleText: hasSubtitle ? (bundle ? bundle.text(subtitle) : subtitle) : ""
    // Tells a ListCell whether to stretch the row to the cell's width.
    readonly property bool fillsWidth: includeSpacer
    // Where the row's texts start, for separators that start under them.
    readonly property real textLeading: 30 + 16

    implicitWidth: 30 + 16 + texts.implicitWidth
    implicitHeight: Math.max(30, texts.implicitHeight)

    Image {
        id: picture
        objectName: "image"
        anchors.verticalCenter: parent.verticalCenter
        width: 30; height: 30
        source: row.bundle ? row.bundle.imageUrl(row.image) : ""
        sourceSize: Qt.size(90, 90)
        fillMode: Image.Stretch
        smooth: true
    }
    Column {
        id: texts
        anchors.verticalCenter: parent.verticalCenter
        x: 30 + 16
        width: row.includeSpacer ? row.width - x : undefined
        spacing: 2
        Text {
            objectName: "title"
            width: row.includeSpacer ? Math.min(implicitWidth, texts.width) : undefined
            text: row.titleText
            font: Fonts.body
            color: Colors.label
            elide: Text.ElideRight
        }
        Text {
            objectName: "subtitle"
            visible: row.hasSubtitle
            width: row.includeSpacer ? Math.min(implicitWidth, texts.width) : undefined
            text: row.subtitleText
            font: Fonts.caption
            color: Colors.secondaryLabel
            elide: Text.ElideRight
        }
    }
}
