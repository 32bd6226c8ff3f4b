import QtQuick
import QtQuick.Shapes
import Orvinta

// A small indeterminate progress indicator: an arc that turns while it is visible.
Item {
    id: root

    property real size: 16
    property color color: Theme.secondaryText

    implicitWidth: size
    implicitHeight: size

    Shape {
        id: arc
        anchors.fill: parent

        ShapePath {
            strokeColor: root.color
            strokeWidth: Math.max(1.5, root.size / 8)
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap

            PathAngleArc {
                centerX: root.size / 2
                centerY: root.size / 2
                radiusX: root.size / 2 - 1.5
                radiusY: root.size / 2 - 1.5
                startAngle: 0
                sweepAngle: 270
            }
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: root.visible
        }
    }
}
