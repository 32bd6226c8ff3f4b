import QtQuick
import QtQuick.Window
import Orvinta

// The floating subtitle panel (made by SubtitlePanelController): frameless, transparent, above other windows,
// never taking the focus, dragged by any point of it.
Window {
    id: panel

    property SubtitleOverlayModel content

    width: 760
    height: 180
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
           | Qt.NoDropShadowWindowHint
    color: "transparent"
    title: qsTranslate("Orvinta", "Floating Subtitles")

    SubtitleOverlay {
        anchors.fill: parent
        model: panel.content
    }

    MouseArea {
        anchors.fill: parent

        // Without a window manager that moves windows for us, the panel follows the pointer itself.
        property bool movesByItself: false
        property point pressedAt

        onPressed: (mouse) => {
            movesByItself = !panel.startSystemMove()
            pressedAt = Qt.point(mouse.x, mouse.y)
        }
        onPositionChanged: (mouse) => {
            if (!movesByItself)
                return
            panel.x += mouse.x - pressedAt.x
            panel.y += mouse.y - pressedAt.y
        }
        onReleased: movesByItself = false
    }
}
