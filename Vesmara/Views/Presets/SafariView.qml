import QtQuick
import Brevant
import Vesmara.Platform
import Vesmara.Views

// The in-app browser: a sheet showing a web page (http or https only) with
// a close control. It is open while `url` holds an address; closing it in
// any way (the close control, Escape, dragging it down, a tap beside it)
// emits closed(), and the owner clears its address. The browser keeps its
// own navigation; it is never handed another address: a new address is a
// new sheet.
//
// The web engine is heavy, so it is loaded only when the first page is
// shown (see SafariWebView.qml), never at start-up.
Sheet {
    id: sheet

    property string url: ""
    readonly property Item webView: contentItem ? contentItem.webView : null

    signal closed()

    onUrlChanged: showing = url.length > 0
    onShowingChanged: if (!showing && url.length > 0) closed()

    content: Component {
        FocusScope {
            id: browser
            objectName: "safariView"
            readonly property Item webView: pageLoader.item
            // Taken once: the page is never pointed elsewhere from outside.
            property string address
            focus: true
            Component.onCompleted: {
                address = sheet.url
                forceActiveFocus()
            }
            // Escape closes it, even while the page has the keyboard focus.
            Shortcut {
                sequence: "Escape"
                enabled: sheet.showing
                onActivated: sheet.dismiss()
            }

            MouseArea { anchors.fill: parent; z: -1; acceptedButtons: Qt.AllButtons }

            Item {
                id: bar
                width: parent.width
                height: 52
                CloseButton {
                    id: closeButton
                    objectName: "closeBrowserButton"
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: sheet.dismiss()
                    Keys.onReturnPressed: sheet.dismiss()
                    FocusRing { target: closeButton; inset: -3; radius: width / 2 }
                }
                Text {
                    objectName: "browserTitle"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 2 * 64)
                    text: pageLoader.item && pageLoader.item.title.length > 0 ? pageLoader.item.title : browser.host
                    font: Fonts.headline
                    color: Colors.label
                    elide: Text.ElideRight
                }
            }
            readonly property string host: {
                const match = /^[a-z]+:\/\/([^/:?#]+)/i.exec(address)
                return match ? match[1] : address
            }

            Loader {
                id: pageLoader
                objectName: "pageLoader"
                anchors.top: bar.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                // The sheet's rounded panel shows above; the page reaches
                // the panel's edges.
                source: "SafariWebView.qml"
                active: sheet.showing && browser.canRun
                onLoaded: item.load(sheet.url)
            }
            readonly property bool canRun: typeof inAppBrowserCanRun === "undefined" || inAppBrowserCanRun
            // Where the web engine is not installed or cannot run: the
            // address, plainly (and selectable).
            TextEdit {
                objectName: "browserUnavailable"
                visible: !browser.canRun || pageLoader.status === Loader.Error
                readOnly: true
                selectByMouse: true
                anchors.centerIn: pageLoader
                width: parent.width - 48
                horizontalAlignment: TextEdit.AlignHCenter
                wrapMode: TextEdit.Wrap
                text: Strings.text("Presets.Browser.Unavailable").arg(browser.address)
                font: Fonts.subheadline
                color: Colors.secondaryLabel
                selectionColor: Colors.withOpacity(Colors.accent, 0.35)
                selectedTextColor: Colors.label
            }
        }
    }
}
