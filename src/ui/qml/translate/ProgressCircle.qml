import QtQuick
import QtQuick.Shapes
import Orvinta

// A small determinate progress indicator: a ring filled clockwise from the top to `fraction` (0 to 1).
Item {
    id: root

    property real fraction: 0
    property real size: 16
    property color color: Theme.accent

    implicitWidth: size
    implicitHeight: size

    readonly property real lineWidth: Math.max(2, size / 7)
    readonly property real radius: (size - lineWidth) / 2

    Shape {
        anchors.fill: parent

        ShapePath {
            strokeColor: Theme.quaternary
            strokeWidth: root.lineWidth
            fillColor: "transparent"
            PathAngleArc {
                centerX: root.size / 2
                centerY: root.size / 2
                radiusX: root.radius
                radiusY: root.radius
                startAngle: 0
                sweepAngle: 360
            }
        }

        ShapePath {
            strokeColor: root.color
            strokeWidth: root.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.size / 2
                centerY: root.size / 2
                radiusX: root.radius
                radiusY: root.radius
                startAngle: -90
                sweepAngle: 360 * Math.max(0, Math.min(1, root.fraction))
            }
        }
    }
}
