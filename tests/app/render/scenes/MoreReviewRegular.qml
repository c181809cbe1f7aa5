import QtQuick
import Vesmara.Views

// The review of MoreReview in a desktop window.
MainTabView {
    width: 1024
    height: 768
    property int settleMilliseconds: 1200
    Component.onCompleted: renderSources.mode = "review"
    function step(n) { model.selectedTab = "More" }
}
