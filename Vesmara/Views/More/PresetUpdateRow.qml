import QtQuick
import Vesmara.Platform

// One pending preset update: the preset's icon, its name as the data file
// writes it, the version change (said to be a downgrade when it lowers the
// version), the user agent now and after the update with the changed parts
// marked, the settings that will follow it, and an Update button.
//
// The icon is the app's image asset of that name (in a 40-point frame),
// otherwise the system symbol (in a 32-point frame, secondary colour).
Item {
    id: row

    required property string presetName
    required property string imageName
    required property string currentVersion
    required property string updatedVersion
    required property bool isDowngrade
    required property string currentUserAgent
    required property string updatedUserAgent
    required property string currentUserAgentMarked
    required property string updatedUserAgentMarked
    // The settings that follow: domains, "" for the global user agent.
    required property var alsoUpdates
    readonly property string alsoUpdatesText: (alsoUpdates || []).map(
        name => name === "" ? Strings.text("More.PresetUpdates.AllSites") : name).join(", ")
    // A hairline under the row (not under the section's last row).
    property bool showsSeparator: true
    readonly property alias updateButton: updateButton

    signal updateRequested()

    readonly property bool usesImageAsset: Platform.mainBundle.hasImage(imageName)

    implicitHeight: Math.max(44, content.implicitHeight + 2 * (11 + 4))

    Row {
        id: content
        x: 16
        width: parent.width - 32
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Item {
            id: icon
            width: 40
            height: 40
            anchors.verticalCenter: parent.verticalCenter
            Image {
                objectName: "assetIcon"
                anchors.fill: parent
                visible: row.usesImageAsset
                source: row.usesImageAsset ? Platform.mainBundle.imageUrl(row.imageName) : ""
                sourceSize: Qt.size(80, 80)
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
            SymbolImage {
                objectName: "symbolIcon"
                anchors.centerIn: parent
                width: 32
                height: 32
                visible: !row.usesImageAsset
                name: row.usesImageAsset ? "" : row.imageName
                color: Colors.secondaryLabel
            }
        }
        Column {
            width: content.width - icon.width - updateButton.width - 2 * content.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "presetName"
                width: parent.width
                text: row.presetName
                textFormat: Text.PlainText
                font: Fonts.body
                color: Colors.label
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                id: versionChange
                objectName: "versionChange"
                width: parent.width
                text: Strings.text(row.isDowngrade ? "More.PresetUpdates.Downgrade %@ %@"
                                                   : "More.PresetUpdates.VersionChange %@ %@")
                      .arg(row.currentVersion).arg(row.updatedVersion)
                font: Fonts.caption
                color: Colors.secondaryLabel
                elide: Text.ElideRight
            }
            Item { width: 1; height: 4 }
            Text {
                objectName: "currentUserAgent"
                width: parent.width
                text: Strings.text("More.PresetUpdates.Now") + " " + row.currentUserAgentMarked
                textFormat: Text.StyledText
                font: Fonts.caption
                color: Colors.secondaryLabel
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "updatedUserAgent"
                width: parent.width
                text: Strings.text("More.PresetUpdates.New") + " " + row.updatedUserAgentMarked
                textFormat: Text.StyledText
                font: Fonts.caption
                color: Colors.label
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "alsoUpdates"
                width: parent.width
                visible: row.alsoUpdatesText.length > 0
                text: Strings.text("More.PresetUpdates.AlsoUpdates").arg(row.alsoUpdatesText)
                textFormat: Text.PlainText
                font: Fonts.make(Fonts.captionSize, Font.DemiBold)
                color: Colors.label
                wrapMode: Text.Wrap
            }
        }
        // Bordered-prominent, small: a filled accent capsule.
        Item {
            id: updateButton
            objectName: "updateButton"
            width: updateLabel.implicitWidth + 24
            height: 28
            anchors.top: parent.top
            anchors.topMargin: 6
            activeFocusOnTab: true

            function trigger() { row.updateRequested() }

            Accessible.role: Accessible.Button
            Accessible.ignored: !visible
            // A downgrade says so to screen readers too.
            Accessible.name: updateLabel.text + " " + row.presetName + (row.isDowngrade ? ", " + versionChange.text : "")
            Accessible.description: Strings.text("More.PresetUpdates.Now") + " " + row.currentUserAgent + ". "
                                    + Strings.text("More.PresetUpdates.New") + " " + row.updatedUserAgent + "."
                                    + (row.alsoUpdatesText.length > 0
                                       ? " " + Strings.text("More.PresetUpdates.AlsoUpdates").arg(row.alsoUpdatesText) : "")
            Accessible.onPressAction: trigger()

            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: Colors.accent
            }
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: "black"
                opacity: updateArea.pressed ? 0.15 : 0
            }
            Text {
                id: updateLabel
                anchors.centerIn: parent
                text: Strings.text("Shared.Update")
                font: Fonts.make(Fonts.subheadlineSize, Font.DemiBold)
                color: "white"
            }
            MouseArea {
                id: updateArea
                anchors.fill: parent
                anchors.margins: -4
                onClicked: updateButton.trigger()
            }
            MoreFocusRing { radius: height / 2 }

            Keys.onReturnPressed: trigger()
            Keys.onEnterPressed: trigger()
            Keys.onSpacePressed: trigger()
        }
    }

    Hairline {
        visible: row.showsSeparator
        x: 16 + 40 + 12
        y: row.height - height
        width: row.width - x
    }
}
