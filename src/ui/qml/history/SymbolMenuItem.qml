import QtQuick
import QtQuick.Controls
import Orvinta

// A menu command with a symbol before its text; `tint` colours both (red for a destructive command).
MenuItem {
    id: item

    property string symbol
    property color tint: Theme.primaryText

    contentItem: Row {
        spacing: 6
        leftPadding: 4

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            symbol: item.symbol
            size: Theme.body
            color: item.tint
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            font.pixelSize: Theme.body
            color: item.tint
        }
    }
}
