import QtQuick
import Brevant
import Vesmara.Platform
import Vesmara.Views

// The in-app browser: a sheet showing a web page (http or https only) under
// a bar with a close control, Back, the page's title and address, and "Open
// in Web Browser" (the desktop's default browser, given the address shown).
// It is open while `url` holds an address; closing it in any way (the close
// control, Escape or Ctrl+W wherever the focus is, the page included,
// dragging it down, a tap beside it) emits closed(), and the owner clears
// its address. The browser keeps its own navigation; it is never handed
// another address: a new address is a new sheet.
//
// The web engine is heavy, so it is loaded only when the first page is
// shown (see SafariWebView.qml), never at start-up. Where it cannot run the
// screens open references in the web browser instead of this sheet
// (AppServices.inAppBrowserAvailable); should it fail to load all the same,
// the sheet says so and shows the address.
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
            // What the bar shows and the web browser is given: the page's
            // address as it is now.
            readonly property string currentAddress: webView && webView.url.toString().length > 0
                                                     ? webView.url.toString() : address
            readonly property bool canGoBack: webView !== null && webView.canGoBack
            readonly property bool wide: width >= 520
            readonly property alias backButton: backButton
            readonly property alias openButton: openButton
            focus: true
            Component.onCompleted: {
                address = sheet.url
                forceActiveFocus()
            }
            function goBack() { if (canGoBack) webView.goBack() }
            function openInWebBrowser() { appServices.openInWebBrowser(currentAddress) }

            // Taken before the page sees them, wherever the focus is.
            KeyInterceptor {
                sequences: ["Escape", "Ctrl+W", "Alt+Left", "Back"]
                enabled: sheet.showing
                onActivated: sequence => {
                    if (sequence === "Alt+Left" || sequence === "Back")
                        browser.goBack()
                    else
                        sheet.dismiss()
                }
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
                    Keys.onEnterPressed: sheet.dismiss()
                    FocusRing { target: closeButton; inset: -3; radius: width / 2 }
                    KitToolTip { text: Strings.text("Shared.Close"); keys: "Esc, " + KeyboardShortcuts.text("closeWindow") }
                }
                // Centred in the room between the two buttons.
                Text {
                    objectName: "browserTitle"
                    x: closeButton.x + closeButton.width + 12
                    width: openButton.x - 12 - x
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: pageLoader.item && pageLoader.item.title.length > 0 ? pageLoader.item.title : browser.host
                    font: Fonts.headline
                    color: Colors.label
                    elide: Text.ElideRight
                }
                Item {
                    id: openButton
                    objectName: "openInWebBrowserButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: openLabel.implicitWidth
                    implicitHeight: Math.max(28, openLabel.implicitHeight)
                    width: implicitWidth
                    height: implicitHeight
                    opacity: openArea.pressed ? 0.5 : 1
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: Strings.text("Presets.Browser.OpenInWebBrowser")
                    Accessible.onPressAction: browser.openInWebBrowser()
                    Keys.onReturnPressed: browser.openInWebBrowser()
                    Keys.onEnterPressed: browser.openInWebBrowser()
                    Keys.onSpacePressed: browser.openInWebBrowser()
                    FocusRing { target: openButton; inset: -4; radius: 6 }
                    KitToolTip { text: browser.wide ? "" : Strings.text("Presets.Browser.OpenInWebBrowser") }
                    Row {
                        id: openLabel
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: browser.wide
                            text: Strings.text("Presets.Browser.OpenInWebBrowser")
                            font: Fonts.body
                            color: Colors.accent
                        }
                        SymbolImage {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 22; height: 22
                            name: "arrow.up.right.square"
                            color: Colors.accent
                        }
                    }
                    MouseArea {
                        id: openArea
                        anchors.fill: parent
                        anchors.margins: -8
                        onClicked: browser.openInWebBrowser()
                    }
                }
            }
            readonly property string host: {
                const match = /^[a-z]+:\/\/([^/:?#]+)/i.exec(currentAddress)
                return match ? match[1] : currentAddress
            }

            // Back, and the address as it is now (read-only; it can be
            // selected and copied).
            Item {
                id: addressBar
                anchors.top: bar.bottom
                width: parent.width
                height: 40
                Item {
                    id: backButton
                    objectName: "browserBackButton"
                    x: 12
                    anchors.verticalCenter: addressField.verticalCenter
                    width: 32
                    height: 32
                    enabled: browser.canGoBack
                    opacity: !enabled ? 0.35 : backArea.pressed ? 0.5 : 1
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: Strings.text("Shared.Back")
                    Accessible.onPressAction: browser.goBack()
                    Keys.onReturnPressed: browser.goBack()
                    Keys.onEnterPressed: browser.goBack()
                    Keys.onSpacePressed: browser.goBack()
                    FocusRing { target: backButton; inset: -1; radius: 8 }
                    SymbolImage {
                        anchors.centerIn: parent
                        width: 20; height: 20
                        name: "chevron.left"
                        color: Colors.accent
                    }
                    MouseArea { id: backArea; anchors.fill: parent; onClicked: browser.goBack() }
                    KitToolTip { text: Strings.text("Shared.Back"); keys: "Alt+Left" }
                }
                Rectangle {
                    id: addressField
                    x: backButton.x + backButton.width + 8
                    y: 2
                    width: parent.width - x - 16
                    height: 32
                    radius: 8
                    color: Colors.fill
                    TextInput {
                        id: addressText
                        objectName: "browserAddress"
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        verticalAlignment: TextInput.AlignVCenter
                        clip: true
                        readOnly: true
                        selectByMouse: true
                        activeFocusOnTab: true
                        text: browser.currentAddress
                        font: Fonts.subheadline
                        color: Colors.secondaryLabel
                        selectionColor: Colors.withOpacity(Colors.accent, 0.35)
                        selectedTextColor: Colors.label
                        Accessible.role: Accessible.EditableText
                        Accessible.name: Strings.text("Presets.Browser.Address")
                        Accessible.readOnly: true
                        // Shows the start of the address (its host) unless
                        // the user is in it.
                        onTextChanged: if (!activeFocus) ensureVisible(0)
                        onActiveFocusChanged: if (!activeFocus) { deselect(); ensureVisible(0) }
                    }
                }
                LinearProgressView {
                    objectName: "browserProgress"
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 2
                    visible: browser.webView !== null && browser.webView.loading
                    value: browser.webView ? browser.webView.loadProgress / 100 : 0
                }
            }

            Loader {
                id: pageLoader
                objectName: "pageLoader"
                anchors.top: addressBar.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                // The sheet's rounded panel shows above; the page reaches
                // the panel's edges.
                source: "SafariWebView.qml"
                active: sheet.showing && appServices.inAppBrowserAvailable
                onLoaded: item.load(sheet.url)
            }
            // Where the web engine failed to load: the address, plainly
            // (and selectable); "Open in Web Browser" above still works.
            TextEdit {
                objectName: "browserUnavailable"
                visible: !appServices.inAppBrowserAvailable || pageLoader.status === Loader.Error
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
