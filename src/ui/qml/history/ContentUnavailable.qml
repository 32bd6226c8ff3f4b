import QtQuick
import Orvinta

// What a screen shows where its content would be when there is none: a large symbol, a title and a line that
// says why, centred in the space given.
Item {
    id: root

    property string symbol
    property string title
    property string description

    Column {
        anchors.centerIn: parent
        width: Math.min(root.width - 2 * Theme.defaultPadding, 320)
        spacing: 6

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: root.symbol
            size: 36
            color: Theme.secondaryText
        }

        Item { width: 1; height: 4 }

        Text {
            width: parent.width
            text: root.title
            font.pixelSize: Theme.title2
            font.weight: Font.Bold
            color: Theme.primaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.Heading
        }

        Text {
            width: parent.width
            text: root.description
            font.pixelSize: Theme.callout
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
}
