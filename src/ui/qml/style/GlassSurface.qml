import QtQuick

// The surface behind a card, banner, bar or floating bubble: a translucent fill in the caller's shape with a
// hairline outline of the same shape. Put it behind the content (for a control, as its background).
// An interactive surface answers the pointer: it lightens while hovered and while `pressed`.
Item {
    id: root

    enum Shape { RoundedRectangle, Capsule, Circle }

    property int shape: GlassSurface.RoundedRectangle
    property real cornerRadius: 0
    property bool interactive: false
    // Set by the owning control while it is held down (only drawn when interactive).
    property bool pressed: false

    readonly property bool hovered: hover.hovered

    Rectangle {
        id: fill
        anchors.centerIn: parent
        width: root.shape === GlassSurface.Circle ? Math.min(root.width, root.height) : root.width
        height: root.shape === GlassSurface.Circle ? width : root.height
        radius: root.shape === GlassSurface.RoundedRectangle
                ? Math.min(root.cornerRadius, Math.min(width, height) / 2)
                : Math.min(width, height) / 2
        color: Theme.surface
        border.width: 0.5
        border.color: Theme.surfaceOutline
        antialiasing: true

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: root.pressed ? Theme.surfacePressed : Theme.surfaceHighlight
            antialiasing: true
            visible: root.interactive
            opacity: root.pressed || hover.hovered ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
    }

    HoverHandler {
        id: hover
        enabled: root.interactive
    }
}
