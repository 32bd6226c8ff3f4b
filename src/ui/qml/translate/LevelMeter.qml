import QtQuick
import Orvinta

// The audio level as a row of `barCount` bars that takes the whole space it is given: the middle bar rises most,
// every bar keeps a little height at silence (LevelMeterLayout holds the geometry). A new level is drawn at once
// and only when it moves a bar by a whole pixel: the level changes up to 15 times a second, and a glide between
// them would keep the window drawing frames for the whole meeting. Not seen by assistive tools.
Item {
    id: root

    property real level: 0
    property int barCount: 5
    property color tint: Theme.accent

    // The level as drawn: in whole-pixel steps of the middle bar.
    readonly property real shownLevel: LevelMeterLayout.drawnLevelFor(level, height)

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
