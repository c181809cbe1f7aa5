import QtQuick
import Brevant

// Shows work in progress over its content: nothing while isShowing is false;
// otherwise the modal LoadingOverlay when isModal, the LoadingPill when not.
// Both share the modifier's own namespace, so switching isModal while shown
// moves the card's parts into the pill and back.
//
//   ProgressAlertModifier {
//       anchors.fill: parent
//       isShowing: model.busy; isModal: true
//       headerText: "Updates.Checking"; progress: model.fraction
//       MyScreen { anchors.fill: parent }
//   }
Item {
    id: modifier

    property bool isModal: true
    property bool isShowing: false
    property var headerText: null
    property var bodyText: null
    property var progress: null
    readonly property AnimationNamespace progressAlertNamespace: AnimationNamespace {}
    default property alias content: contentHolder.data
    readonly property alias overlay: overlay
    readonly property alias pill: pill

    Item {
        id: contentHolder
        anchors.fill: parent
    }
    LoadingPill {
        id: pill
        anchors.fill: parent
        namespace: modifier.progressAlertNamespace
        shown: modifier.isShowing && !modifier.isModal
        headerText: modifier.headerText
        bodyText: modifier.bodyText
    }
    LoadingOverlay {
        id: overlay
        anchors.fill: parent
        namespace: modifier.progressAlertNamespace
        shown: modifier.isShowing && modifier.isModal
        headerText: modifier.headerText
        bodyText: modifier.bodyText
        progress: modifier.progress
    }
}
