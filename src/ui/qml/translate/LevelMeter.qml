import QtQuick
import Orvinta

// The audio level as a row of `barCount` bars that takes the whole space it is given: the middle bar rises most,
// every bar keeps a little height at silence (LevelMeterLayout holds the geometry). Changes of the level glide
// quickly, without overshoot. Not seen by assistive tools.
Item {
    id: root

    property real level: 0
    property int barCount: 5
    property color tint: Theme.accent

    // The level as drawn, trailing the real one by a short glide.
    property real shownLevel: level
    Behavior on shownLevel { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

    Accessible.ignored: true

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: LevelMeterLayout.spacingFor(root.width, root.barCount)

        Repeater {
            model: root.barCount

            Rectangle {
                required property int index
                anchors.verticalCenter: parent.verticalCenter
                width: LevelMeterLayout.barWidthFor(root.width, root.barCount)
                height: LevelMeterLayout.barHeightFor(index, root.barCount, root.shownLevel, root.height)
                radius: Math.min(width, height) / 2
                color: root.tint
                antialiasing: true
            }
        }
    }
}
