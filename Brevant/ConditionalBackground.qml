import QtQuick
import Brevant
import Vesmara.Platform

// Puts the bar material behind its content unless isSolid is true, in which
// case the content is left as it is.
Item {
    id: modifier
    property bool isSolid: false
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    MaterialBackground {
        objectName: "barMaterial"
        anchors.fill: parent
        kind: "bar"
        visible: !modifier.isSolid
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
