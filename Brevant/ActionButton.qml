import QtQuick
import Brevant
import Vesmara.Platform

// A full-width pill button: an 18-point icon and a bold text, 4 points apart.
// The icon is the main bundle's image asset of that name when there is one,
// otherwise the system symbol. isPrimary gives the filled (prominent) look,
// otherwise the tinted (bordered) look.
Item {
    id: button
    // A localization key of the main bundle, looked up when drawn.
    property string text: ""
    property string icon: ""
    property bool isPrimary: false
    property var action: null

    readonly property bool usesImageAsset: Platform.mainBundle.hasImage(icon)
    readonly property color foregroundColor: isPrimary ? "#ffffff" : Colors.accent
    readonly property color backgroundColor: isPrimary ? Colors.accent : Colors.withOpacity(Colors.accent, 0.15)
    readonly property alias pressed: tap.pressed
    // Corner radius 99, which on a button this high reads as a capsule.
    readonly property real cornerRadius: Math.min(99, height / 2)

    signal clicked()

    width: parent ? parent.width : implicitWidth
    implicitWidth: label.implicitWidth + 28
    implicitHeight: Math.max(24, label.implicitHeight) + 20
    activeFocusOnTab: true
    opacity: enabled ? 1 : 0.4

    Accessible.role: Accessible.Button
    Accessible.ignored: !visible
    Accessible.name: title.text
    Accessible.onPressAction: trigger()

    function trigger() {
        if (typeof action === "function")
            action()
        clicked()
    }

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: button.cornerRadius
        color: button.backgroundColor
    }
    Rectangle {
        anchors.fill: parent
        radius: button.cornerRadius
        color: Platform.dark ? "#ffffff" : "#000000"
        opacity: tap.pressed ? 0.12 : 0
        Behavior on opacity { NumberAnimation { duration: 100 } }
    }
    Row {
        id: label
        anchors.centerIn: parent
        spacing: 4
        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 18; height: 18
            Image {
                objectName: "assetIcon"
                anchors.fill: parent
                visible: button.usesImageAsset
                source: button.usesImageAsset ? Platform.mainBundle.imageUrl(button.icon) : ""
                sourceSize: Qt.size(36, 36)
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
            SymbolImage {
                objectName: "symbolIcon"
                anchors.fill: parent
                visible: !button.usesImageAsset
                name: button.usesImageAsset ? "" : button.icon
                color: button.foregroundColor
            }
        }
        Text {
            id: title
            objectName: "title"
            anchors.verticalCenter: parent.verticalCenter
            text: Strings.text(button.text)
            font: Fonts.make(Fonts.bodySize, Font.Bold)
            color: button.foregroundColor
        }
    }
    TapHandler {
        id: tap
        onTapped: button.trigger()
    }
    Keys.onSpacePressed: trigger()
    Keys.onReturnPressed: trigger()
}
