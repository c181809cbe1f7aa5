import QtQuick
import QtQuick.Templates as T
import Brevant
import Vesmara.Platform
import Vesmara.Views

// The preset menu: under the header "Shared.Presets", one item per visible
// built-in preset and per custom preset, read from a library built afresh
// each time the menu opens. The preset whose stored user agent is the one
// in effect carries a check mark; picking one hands its user agent (with
// the system's version filled in) and its viewport to the model's binding.
KitMenu {
    id: menu

    property PresetsSectionModel model: null

    title: Strings.text("Shared.Presets")

    // Wide enough for the longest names, within the window.
    width: Math.min(360, T.Overlay.overlay ? T.Overlay.overlay.width - 24 : 360)

    onAboutToShow: if (model) model.reload()

    Item {
        objectName: "presetsHeader"
        width: menu.availableWidth
        implicitHeight: 34
        ListSectionHeader {
            x: 12
            width: parent.width - 24
            anchors.verticalCenter: parent.verticalCenter
            text: "Shared.Presets"
        }
    }

    Instantiator {
        model: menu.model ? menu.model.presets : []
        delegate: PresetMenuItem {
            required property var modelData
            required property int index
            objectName: "preset." + modelData.displayName
            preset: modelData
            isCurrent: menu.model !== null && menu.model.marks[index] === true
            onTriggered: menu.model.select(index)
        }
        // After the header.
        onObjectAdded: (index, object) => menu.insertItem(index + 1, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
