import QtQuick
import QtTest
import Vesmara.Platform
import Brevant

Item {
    id: root
    width: 390
    height: 600

    Component { id: buttonComponent; BarAccessoryButton {} }
    Component { id: menuComponent; BarAccessoryMenu {} }
    Component { id: pickerComponent; BarAccessoryPicker {} }
    Component { id: actionComponent; ActionButton {} }
    Component { id: hintComponent; HintOverlay {} }
    Component { id: labelComponent; LargeButtonLabel {} }
    Component { id: closeComponent; CloseButton {} }
    Component {
        id: barComponent
        BarAccessory {
            Item { implicitHeight: 50 }
        }
    }
    Component {
        id: choicePicker
        BarAccessoryPicker {
            text: "Viewport"
            selection: "desktop"
            PickerOption { text: "Desktop"; value: "desktop" }
            PickerOption { text: "Mobile"; value: "mobile" }
        }
    }

    function findChild(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findChild(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    TestCase {
        name: "BarControls"
        when: windowShown

        function test_pillWithoutIconShowsTextAlonePaddedOnACapsule_data() {
            return [{ tag: "button", component: buttonComponent }, { tag: "menu", component: menuComponent },
                    { tag: "picker", component: pickerComponent }]
        }
        function test_pillWithoutIconShowsTextAlonePaddedOnACapsule(data) {
            const control = createTemporaryObject(data.component, root, { text: "Shared.Add" })
            const label = findChild(control, "label")
            verify(!findChild(control, "icon").visible)
            compare(label.text, "Add")
            compare(control.implicitWidth, label.implicitWidth + 32)
            compare(control.implicitHeight, label.implicitHeight + 24)
            const capsule = findChild(control, "capsule")
            compare(capsule.radius, control.height / 2)

            const withIcon = createTemporaryObject(data.component, root, { text: "Shared.Add", icon: "plus" })
            verify(findChild(withIcon, "icon").visible)
            compare(withIcon.implicitWidth, label.implicitWidth + 18 + 8 + 32)
        }

        function test_buttonColours_data() {
            return [
                { tag: "accent, dark text", props: {}, bg: "#123456", fg: "#000000" },
                { tag: "accent, light text", props: { isTextLight: true }, bg: "#123456", fg: "#ffffff" },
                { tag: "own colour", props: { accentColor: "#00ff00" }, bg: "#00ff00", fg: "#000000" },
                { tag: "secondary", props: { isSecondary: true, isTextLight: true, accentColor: "#00ff00" },
                  bg: Qt.rgba(0, 0, 0, 0.1), fg: "#000000" }
            ]
        }
        function test_buttonColours(data) {
            Platform.dark = false
            const button = createTemporaryObject(buttonComponent, root, Object.assign({ text: "Go" }, data.props))
            sameColor(button.backgroundColor, data.bg)
            sameColor(button.foregroundColor, data.fg)
            sameColor(findChild(button, "capsule").color, data.bg)
            sameColor(findChild(button, "label").color, data.fg)
        }

        function sameColor(actual, expected) {
            const e = Qt.color(expected)
            for (const part of ["r", "g", "b", "a"])
                fuzzyCompare(actual[part], e[part], 0.01, part)
        }

        function test_tappingRunsTheAction_data() {
            return [{ tag: "bar button", component: buttonComponent }, { tag: "action button", component: actionComponent },
                    { tag: "close button", component: closeComponent }]
        }
        function test_tappingRunsTheAction(data) {
            let runs = 0
            const button = createTemporaryObject(data.component, root, { action: () => ++runs })
            const clicked = createTemporaryObject(spyComponent, root, { target: button, signalName: "clicked" })
            mouseClick(button)
            compare(runs, 1)
            compare(clicked.count, 1)
        }

        function test_pickerChoiceSetsTheSelection() {
            const picker = createTemporaryObject(choicePicker, root)
            compare(picker.pickerItems.length, 2)
            mouseClick(picker)
            tryVerify(() => picker.menu.opened)
            compare(picker.menu.count, 2)
            verify(picker.menu.itemAt(0).checked)
            verify(!picker.menu.itemAt(1).checked)
            picker.menu.itemAt(1).triggered()
            compare(picker.selection, "mobile")
            verify(picker.menu.itemAt(1).checked)
            verify(!picker.menu.itemAt(0).checked)
        }

        function test_menuOpensWithItsItems() {
            const menu = createTemporaryObject(menuComponent, root, { text: "More" })
            mouseClick(menu)
            tryVerify(() => menu.menu.opened)
        }

        function test_actionButtonPrefersTheImageAsset_data() {
            return [
                { tag: "asset named like a symbol", icon: "star", asset: true },
                { tag: "symbol only", icon: "gearshape", asset: false }
            ]
        }
        function test_actionButtonPrefersTheImageAsset(data) {
            const button = createTemporaryObject(actionComponent, root, { text: "Shared.Add", icon: data.icon })
            compare(button.usesImageAsset, data.asset)
            compare(findChild(button, "assetIcon").visible, data.asset)
            compare(findChild(button, "symbolIcon").visible, !data.asset)
            compare(button.width, root.width, "takes the full width")
            verify(button.height >= 24)
            compare(button.cornerRadius, Math.min(99, button.height / 2))
        }

        function test_keysWithoutEntryShowThemselves_data() {
            return [
                { tag: "action button", component: actionComponent, prop: "text", child: "title" },
                { tag: "hint", component: hintComponent, prop: "text", child: "text" },
                { tag: "large label", component: labelComponent, prop: "text", child: "text" },
                { tag: "bar button", component: buttonComponent, prop: "text", child: "label" }
            ]
        }
        function test_keysWithoutEntryShowThemselves(data) {
            const props = {}
            props[data.prop] = "No.Entry.Key"
            const item = createTemporaryObject(data.component, root, props)
            const text = findChild(item, data.child)
            compare(text.text, "No.Entry.Key")
            item[data.prop] = "Shared.Add"
            compare(text.text, "Add")
        }

        function test_hintAndLargeLabelLayout() {
            const hint = createTemporaryObject(hintComponent, root, { image: "star.slash", text: "Hint.Empty" })
            const symbol = findChild(hint, "symbol")
            const text = findChild(hint, "text")
            compare(text.text, "Nothing here yet")
            compare(symbol.renderingMode, SymbolImage.Multicolor)
            compare(symbol.pointSize, 32)
            compare(hint.implicitHeight, symbol.height + 8 + text.height + 32)

            const label = createTemporaryObject(labelComponent, root, { text: "Shared.Add" })
            verify(!findChild(label, "icon").visible)
            const labelText = findChild(label, "text")
            compare(labelText.topPadding, 8)
            compare(label.implicitWidth, labelText.implicitWidth + 20)
        }

        function test_barHairlineAndMaterial_data() {
            return [
                { tag: "top, translucent", placement: "top", solid: false, hairlineAtBottom: true, topMaterial: true },
                { tag: "top, solid", placement: "top", solid: true, hairlineAtBottom: true, topMaterial: true },
                { tag: "bottom, translucent", placement: "bottom", solid: false, hairlineAtBottom: false, topMaterial: false },
                { tag: "bottom, solid", placement: "bottom", solid: true, hairlineAtBottom: false, topMaterial: false }
            ]
        }
        function test_barHairlineAndMaterial(data) {
            Platform.dark = false
            const bar = createTemporaryObject(barComponent, root, { placement: data.placement, isBackgroundSolid: data.solid })
            compare(bar.width, root.width)
            compare(bar.content.width, root.width, "content stretched to the full width")
            compare(bar.height, 50)
            const hairline = findChild(bar, "hairline")
            compare(hairline.y, data.hairlineAtBottom ? bar.height - hairline.height : 0)
            fuzzyCompare(hairline.color.a, 0.2, 0.01)
            compare(findChild(bar, "barMaterial").visible, !data.solid)
            compare(findChild(bar, "topMaterial").visible, data.topMaterial)
        }
    }

    Component { id: spyComponent; SignalSpy {} }
}
