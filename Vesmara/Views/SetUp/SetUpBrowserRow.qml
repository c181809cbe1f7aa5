import QtQuick
import Vesmara.Platform

// One browser in Set Up: its name, where it stands, and the steps still
// left in it, numbered (none once its extension has reached Vesmara).
ListCell {
    id: row
    // An entry of SetUpModel.browsers.
    property var browser: ({})
    readonly property string browserState: browser.state || ""
    readonly property var steps: browser.steps || []

    Accessible.role: Accessible.StaticText
    Accessible.name: (browser.name || "") + ": " + (browser.status || "")
    Accessible.description: steps.join(" ")

    Row {
        spacing: 10
        SymbolImage {
            objectName: "stateSymbol"
            y: 2
            width: 20; height: 20
            name: row.browserState === "connected" ? "checkmark.circle.fill"
                : row.browserState === "needsDeveloperSteps" ? "exclamationmark.triangle.fill"
                : row.browserState === "notInstalled" ? "minus"
                : "clock"
            color: row.browserState === "connected" ? Colors.green
                 : row.browserState === "needsDeveloperSteps" ? Colors.orange
                 : Colors.secondaryLabel
        }
        Column {
            width: row.width - row.leftPadding - row.rightPadding - 30
            spacing: 4
            Text {
                objectName: "browserName"
                width: parent.width
                text: row.browser.name || ""
                font: Fonts.headline
                color: row.browserState === "notInstalled" ? Colors.secondaryLabel : Colors.label
                elide: Text.ElideRight
            }
            Text {
                objectName: "browserStatus"
                width: parent.width
                text: row.browser.status || ""
                font: Fonts.subheadline
                color: Colors.secondaryLabel
                wrapMode: Text.WordWrap
            }
            Repeater {
                model: row.steps
                delegate: Row {
                    required property string modelData
                    required property int index
                    width: parent.width
                    spacing: 6
                    topPadding: 2
                    Text {
                        id: number
                        text: (index + 1) + "."
                        font: Fonts.subheadline
                        color: Colors.label
                    }
                    Text {
                        objectName: "browserStep"
                        width: parent.width - number.width - 6
                        text: modelData
                        font: Fonts.subheadline
                        color: Colors.label
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }
    }
}
