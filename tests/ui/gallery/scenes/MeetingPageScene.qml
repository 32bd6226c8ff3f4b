import QtQuick
import Orvinta

// The page of one saved meeting at the history sheet's size.
Rectangle {
    id: scene
    required property MeetingDetailModel detail
    width: 420
    height: 520
    color: Theme.windowBackground

    MeetingDetailView {
        anchors.fill: parent
        detail: scene.detail
    }
}
