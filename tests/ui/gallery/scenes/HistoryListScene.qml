import QtQuick
import Orvinta

// The history sheet's list page at the sheet's size.
Rectangle {
    id: scene
    required property HistoryModel model
    width: 420
    height: 520
    color: Theme.windowBackground

    HistoryList {
        anchors.fill: parent
        model: scene.model
    }
}
