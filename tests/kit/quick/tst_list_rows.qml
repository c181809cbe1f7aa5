import QtQuick
import QtTest
import Vesmara.Platform
import Brevant

Item {
    id: root
    width: 390
    height: 600

    Component { id: rowComponent; ListRow {} }
    Component { id: iconRowComponent; ListAppIconRow {} }
    Component { id: headerComponent; ListSectionHeader {} }
    Component {
        id: cellComponent
        ListCell {
            property alias row: cellRow
            ListRow { id: cellRow; image: "star"; title: "Row.Title" }
        }
    }
    Component { id: appIcon; AppIcon {} }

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
        name: "ListRows"
        when: windowShown

        function test_rowTexts_data() {
            return [
                { tag: "translated", title: "Row.Title", subtitle: "Row.Subtitle", shownTitle: "Translated Title", shownSubtitle: "Translated Subtitle" },
                { tag: "untranslated", title: "No.Entry", subtitle: "No.Entry.Sub", shownTitle: "No.Entry", shownSubtitle: "No.Entry.Sub" },
                { tag: "entry equal to key", title: "Same.As.Key", subtitle: null, shownTitle: "Same.As.Key", shownSubtitle: "" }
            ]
        }
        function test_rowTexts(data) {
            const row = createTemporaryObject(rowComponent, root, { image: "star", title: data.title, subtitle: data.subtitle })
            compare(findChild(row, "title").text, data.shownTitle)
            compare(findChild(row, "subtitle").visible, data.subtitle !== null)
            if (data.subtitle !== null)
                compare(findChild(row, "subtitle").text, data.shownSubtitle)
            const image = findChild(row, "image")
            compare(image.width, 30)
            verify(String(image.source).endsWith("Images/star.svg"))
        }

        function test_rowReadsItsOwnBundle() {
            const row = createTemporaryObject(rowComponent, root, { image: "ListIcon.GitHub", title: "More.GitHub", subtitle: "Row.Title", bundle: Kit.bundle })
            compare(findChild(row, "title").text, "Source Code")
            compare(findChild(row, "subtitle").text, "Row.Title", "the kit bundle has no entry for an app key")
            verify(String(findChild(row, "image").source).endsWith("Brevant_Brevant.bundle/Images/ListIcon.GitHub.svg"))
        }

        function test_rowWithoutSpacerKeepsItsWidthInsideACell() {
            const cell = createTemporaryObject(cellComponent, root, { width: 390 })
            const row = cell.row
            const title = findChild(row, "title")
            verify(!findChild(row, "subtitle").visible)
            compare(row.width, 30 + 16 + title.implicitWidth)
            verify(row.width < cell.width - 32)
            row.includeSpacer = true
            compare(row.width, cell.width - cell.leftPadding - cell.rightPadding)
        }

        function test_appIconPreview_data() {
            return [
                { tag: "primary icon", imageName: "", preview: "AppIcon.Preview.svg" },
                { tag: "alternate icon", imageName: "Night", preview: "Night.Preview.svg" },
                { tag: "icon without preview", imageName: "Ocean", preview: "" }
            ]
        }
        function test_appIconPreview(data) {
            const icon = createTemporaryObject(appIcon, root, { name: "Icon.Default", imageName: data.imageName })
            const row = createTemporaryObject(iconRowComponent, root, { icon: icon, width: 300 })
            const preview = findChild(row, "preview")
            compare(preview.width, 60)
            compare(preview.height, 60)
            compare(preview.radius, 14)
            compare(preview.borderWidth, 1)
            if (data.preview === "")
                compare(String(preview.source), "")
            else
                verify(String(preview.source).endsWith("Images/" + data.preview))
            compare(preview.loaded, data.preview !== "")
            compare(findChild(row, "name").text, "Classic")

            const taps = createTemporaryObject(spyComponent, root, { target: row, signalName: "clicked" })
            mouseClick(row, row.width - 5, row.height / 2)
            compare(taps.count, 1, "the whole row is the tap area")
        }

        function test_longHeaderKeepsOneLineAndLosesItsMiddle() {
            const header = createTemporaryObject(headerComponent, root, {
                text: "A section header much too long to fit into the narrow width it is given here", width: 200 })
            const label = header.label
            verify(header.tightened)
            fuzzyCompare(label.font.letterSpacing, header.maximumTightening, 0.01)
            compare(label.maximumLineCount, 1)
            compare(label.elide, Text.ElideMiddle)
            verify(label.truncated)
            compare(label.lineCount, 1)
            compare(label.font.bold, true)

            const brief = createTemporaryObject(headerComponent, root, { text: "Row.Title", width: 300 })
            compare(brief.label.text, "Translated Title", "not upper-cased")
            verify(!brief.tightened)
            verify(!brief.label.truncated)
        }
    }

    Component { id: spyComponent; SignalSpy {} }
}
