import QtQuick
import QtQuick.Window
import Orvinta

// The floating subtitle panel (made by SubtitlePanelController): frameless, transparent, above other windows,
// never taking the focus, dragged by its bubble; only the bubble is drawn and takes the pointer.
Window {
    id: panel

    property SubtitleOverlayModel content
    // Whether a compositing manager shows the desktop through the transparent pixels. Without one they would show
    // black: the window is then filled with the bubble's colour and its mask alone gives the bubble its shape.
    // (The window's own colour stays transparent: an opaque one would change the window's format after it is made.)
    property bool composited: true
    // The bubble's place and corner radius in the panel; the controller lets the pointer through everywhere else.
    readonly property rect bubbleRect: overlay.bubbleRect
    readonly property real bubbleRadius: overlay.bubbleRadius

    width: 760
    height: 180
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
           | Qt.NoDropShadowWindowHint
    objectName: "subtitlePanel"
    color: "transparent"
    title: qsTranslate("Orvinta", "Floating Subtitles")

    Rectangle {
        anchors.fill: parent
        visible: !panel.composited
        color: Theme.windowBackground
    }

    SubtitleOverlay {
        id: overlay
        anchors.fill: parent
        model: panel.content
    }

    // Dragging the panel: once the pointer has moved a little with the button down, the window manager moves the
    // window (a plain click starts nothing); without a window manager that can, the panel follows the pointer.
    MouseArea {
        anchors.fill: parent

        property point pressedAt
        property bool armed: false
        property bool movesByItself: false

        onPressed: (mouse) => {
            pressedAt = Qt.point(mouse.x, mouse.y)
            armed = true
        }
        onPositionChanged: (mouse) => {
            if (armed && !movesByItself
                    && Math.hypot(mouse.x - pressedAt.x, mouse.y - pressedAt.y) >= Qt.styleHints.startDragDistance) {
                armed = false
                movesByItself = !panel.startSystemMove()
            }
            if (movesByItself) {
                panel.x += mouse.x - pressedAt.x
                panel.y += mouse.y - pressedAt.y
            }
        }
        onReleased: {
            armed = false
            movesByItself = false
        }
    }
}
