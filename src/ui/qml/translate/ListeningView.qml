import QtQuick
import Orvinta

// What the centre shows while a meeting is under way and no line has arrived yet: the level over "Listening…".
Column {
    id: root

    property real level: 0

    spacing: 14

    LevelMeter {
        objectName: "listeningMeter"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 44
        height: 36
        barCount: 5
        level: root.level
    }

    Text {
        objectName: "listeningText"
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTranslate("Orvinta", "Listening…")
        font.pixelSize: Theme.title3
        font.weight: Font.Medium
        color: Theme.secondaryText
    }
}
