import QtQuick
import QtTest
import Vesmara.Platform
import Brevant

Item {
    id: root
    width: 390
    height: 700

    Component {
        id: moreComponent
        MoreList {
            anchors.fill: parent
            githubRepoName: "owner/project"
        }
    }
    Component {
        id: moreWithSections
        MoreList {
            anchors.fill: parent
            githubRepoName: "owner/project"
            attributionsViewPath: "attributions"
            ListSection {
                objectName: "callerSection"
                ListCell { Text { text: "Caller row" } }
            }
        }
    }
    Component { id: licensesComponent; LicensesView { anchors.fill: parent } }
    Component { id: licenseComponent; License {} }

    TestCase {
        name: "MoreList"
        when: windowShown

        function test_withoutAttributionsOnlyTheRepositoryLinkShows() {
            const more = createTemporaryObject(moreComponent, root)
            compare(more.title, "More")
            verify(more.repositoryRow.visible)
            verify(!more.attributionsRow.visible)
            verify(more.repositoryRow.isLastRow, "no separator under the only row")
            verify(!more.showsAttributions)
        }

        function test_repositoryRowOpensTheRepositoryPage() {
            const more = createTemporaryObject(moreComponent, root)
            let opened = []
            more.openUrl = url => opened.push(String(url))
            mouseClick(more.repositoryRow)
            compare(opened, [Kit.codeHostingBaseUrl + "owner/project"])
        }

        function test_attributionsRowPushesItsPath() {
            const more = createTemporaryObject(moreWithSections, root)
            verify(more.attributionsRow.visible)
            verify(!more.repositoryRow.isLastRow)
            const pushes = createTemporaryObject(spyComponent, root, { target: more, signalName: "pushPath" })
            mouseClick(more.attributionsRow)
            compare(pushes.count, 1)
            compare(pushes.signalArguments[0][0], "attributions")
        }

        function test_callerSectionsComeFirst() {
            const more = createTemporaryObject(moreWithSections, root)
            const caller = findChild(more, "callerSection")
            const links = findChild(more, "linksSection")
            verify(caller !== null)
            tryVerify(() => caller.mapToItem(more, 0, 0).y < links.mapToItem(more, 0, 0).y)
        }

        function test_emptyLicencesViewShowsAnEmptyListUnderItsTitle() {
            const view = createTemporaryObject(licensesComponent, root)
            compare(view.title, "Attributions")
            compare(view.sectionCount, 0)
            compare(view.list.listStyle, GroupedList.Grouped)
        }

        function test_oneSectionPerLicenceInOrder() {
            const first = createTemporaryObject(licenseComponent, root, { libraryName: "Alpha", text: "  line one\nline two" })
            const second = createTemporaryObject(licenseComponent, root, { libraryName: "Shared.Add", text: "B" })
            const view = createTemporaryObject(licensesComponent, root)
            view.licenses = [first, second]
            compare(view.sectionCount, 2)
            const alpha = findChild(view, "license:Alpha")
            const beta = findChild(view, "license:Shared.Add")
            tryVerify(() => alpha.mapToItem(view, 0, 0).y < beta.mapToItem(view, 0, 0).y)
            compare(alpha.header.shownText, "Alpha")
            compare(beta.header.shownText, "Add", "the name is looked up in the main bundle")
            compare(findChild(alpha, "licenseText").text, "  line one\nline two")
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
    }

    Component { id: spyComponent; SignalSpy {} }
}
