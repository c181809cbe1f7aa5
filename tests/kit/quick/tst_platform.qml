import QtQuick
import QtTest
import Vesmara.Platform

TestCase {
    name: "Platform"

    function test_symbolsThePartsNameAreDrawn_data() {
        return ["globe", "plus", "plus.square.on.square", "gearshape", "star", "star.slash", "checklist",
                "ellipsis", "ellipsis.circle", "safari", "checkmark", "checkmark.circle", "checkmark.circle.fill",
                "xmark", "xmark.circle.fill", "chevron.right", "info.circle", "arrow.clockwise",
                "square.and.arrow.up", "doc.on.clipboard", "trash", "pencil", "eye", "eye.slash", "iphone",
                "ipad", "desktopcomputer", "laptopcomputer"].map(n => ({ tag: n, name: n }))
    }
    function test_symbolsThePartsNameAreDrawn(data) {
        verify(Platform.hasSymbol(data.name))
        const symbol = createTemporaryObject(symbolComponent, this, { name: data.name })
        verify(symbol.valid)
    }

    function test_unknownSymbolDrawsNothing_data() {
        return [{ tag: "unknown", name: "no.such.symbol" }, { tag: "empty", name: "" },
                { tag: "path", name: "../symbols/globe" }]
    }
    function test_unknownSymbolDrawsNothing(data) {
        verify(!Platform.hasSymbol(data.name))
        const symbol = createTemporaryObject(symbolComponent, this, { name: data.name, width: 20, height: 20 })
        verify(!symbol.valid)
        compare(symbol.width, 20, "keeps its frame")
    }

    function test_mainBundleLookups() {
        compare(Strings.text("Shared.Add"), "Add")
        compare(Strings.text("Missing.Key"), "Missing.Key")
        verify(!Strings.has("Same.As.Key"), "an entry equal to its key counts as none")
        verify(Platform.mainBundle.hasImage("star"))
        verify(!Platform.mainBundle.hasImage("globe"))
        compare(Platform.mainBundle.imageUrl("missing"), "")
    }

    function test_colourAssetsFollowTheAppearance() {
        const wasDark = Platform.dark
        Platform.dark = false
        compare(Colors.accent, Qt.color("#123456"))
        compare(Colors.asset("OneForBoth"), Qt.color("#ff8800"))
        compare(Colors.asset("Missing", "red"), Qt.color("red"))
        Platform.dark = true
        compare(Colors.accent, Qt.color("#abcdef"))
        compare(Colors.asset("OneForBoth"), Qt.color("#ff8800"))
        compare(Colors.label, Qt.color("white"))
        Platform.dark = wasDark
    }

    function test_osVersionComesFromTheEnvironment() {
        // The test runs with VESMARA_OS_VERSION=18.5.
        compare(Platform.osVersion.majorVersion, 18)
        compare(Platform.osVersion.minorVersion, 5)
        compare(Platform.osVersion.patchVersion, 0)
        verify(!Platform.isAtLeast26)
    }

    Component {
        id: symbolComponent
        SymbolImage {}
    }
}
