import QtQuick
import Brevant
import Vesmara.Platform

// A ready-made "more" screen: an inset-grouped list of the caller's sections,
// then a section linking to the app's source repository and, when
// attributionsViewPath is set, to an attributions screen.
//
//   MoreList {
//       githubRepoName: "owner/name"
//       attributionsViewPath: "attributions"
//       onPushPath: (path) => stack.push(destinationFor(path))
//       ListSection { ListCell { ... } }
//   }
//
// The repository row opens <code-hosting base address><githubRepoName>
// through openUrl (the desktop's URL handler unless replaced); the
// attributions row emits pushPath(attributionsViewPath) for the enclosing
// navigation stack, which knows the destination of that value.
Item {
    id: more

    property string githubRepoName: ""
    property var attributionsViewPath: undefined
    property bool showsAttributions: false
    default property alias sections: callerSections.data
    property var openUrl: function (url) { Qt.openUrlExternally(url) }

    readonly property string title: Kit.localized("ViewTitle.More")
    readonly property bool hasAttributions: attributionsViewPath !== undefined && attributionsViewPath !== null
    readonly property alias list: list
    readonly property alias repositoryRow: repositoryRow
    readonly property alias attributionsRow: attributionsRow

    signal pushPath(var path)

    GroupedList {
        id: list
        anchors.fill: parent
        listStyle: GroupedList.InsetGrouped

        Column {
            id: callerSections
            width: parent.width
        }

        ListSection {
            id: linksSection
            objectName: "linksSection"

            ListCell {
                id: repositoryRow
                objectName: "repositoryRow"
                interactive: true
                separatorLeadingInset: leftPadding + 46
                onClicked: more.openUrl(Kit.repositoryUrl(more.githubRepoName))

                Item {
                    implicitHeight: repositoryLabel.implicitHeight
                    ListRow {
                        id: repositoryLabel
                        width: parent.width - safari.width - 8
                        image: "ListIcon.GitHub"
                        title: "More.GitHub"
                        subtitle: more.githubRepoName
                        includeSpacer: true
                        bundle: Kit.bundle
                    }
                    SymbolImage {
                        id: safari
                        objectName: "safari"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20; height: 20
                        name: "safari"
                        color: Colors.label
                        opacity: 0.5
                    }
                }
            }
            ListCell {
                id: attributionsRow
                objectName: "attributionsRow"
                visible: more.hasAttributions
                accessory: ListCell.Disclosure
                separatorLeadingInset: leftPadding + 46
                onClicked: more.pushPath(more.attributionsViewPath)

                ListRow {
                    image: "ListIcon.Attributions"
                    title: "More.Attributions"
                    includeSpacer: false
                    bundle: Kit.bundle
                }
            }
        }
    }
}
