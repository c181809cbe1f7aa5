import QtQuick
import Vesmara.Platform
import Brevant
import "parts"

Screen {
    title: Kit.localized("ViewTitle.More")
    height: 320
    MoreList {
        anchors.fill: parent
        githubRepoName: "vesmara/vesmara"
    }
}
