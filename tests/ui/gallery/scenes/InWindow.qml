import QtQuick
import Orvinta

// A screen of the main window at the window's default size, on the window's background: `screen` is the
// component to show, made with `properties`.
Rectangle {
    id: scene

    property url screen
    property var properties: ({})
    property int contentWidth: 460
    property int contentHeight: 660

    width: contentWidth
    height: contentHeight
    color: Theme.windowBackground

    Loader {
        anchors.fill: parent
        Component.onCompleted: setSource(scene.screen, scene.properties)
    }
}
