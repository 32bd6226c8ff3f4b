import QtQuick
import Orvinta

// Every symbol of the icon table with its name.
Rectangle {
    id: root

    property var symbols: []

    width: 640
    height: grid.height + 40
    color: Theme.windowBackground

    Grid {
        id: grid
        x: 20; y: 20
        columns: 3
        columnSpacing: 12
        rowSpacing: 10

        Repeater {
            model: root.symbols
            Row {
                width: 192
                spacing: 8
                Icon { symbol: modelData; size: Theme.title2; color: Theme.accent; width: 26 }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 158
                    text: modelData
                    elide: Text.ElideRight
                    font.pixelSize: Theme.caption
                    color: Theme.primaryText
                }
            }
        }
    }
}
