import QtQuick
import Orvinta

// One saved meeting in the history list: its start with the backup badge, the first line, and the languages
// with the duration. The texts come from the list's row (MeetingList).
Column {
    id: row

    required property string startedAt
    required property string preview
    required property string caption
    required property string badgeSymbol
    required property string badgeLabel
    property bool showsCloudState: false

    spacing: 3
    topPadding: 2
    bottomPadding: 2

    Row {
        spacing: 6

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: row.startedAt
            font.pixelSize: Theme.body
            font.weight: Font.Medium
            color: Theme.primaryText
        }

        Icon {
            objectName: "cloudBadge"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.showsCloudState
            symbol: row.badgeSymbol
            // Backed up in green, only on this device in grey: the two read apart at a glance.
            size: Theme.body
            color: row.badgeSymbol === "checkmark.icloud" ? Theme.green : Theme.tertiaryText
            Accessible.ignored: false
            Accessible.role: Accessible.StaticText
            Accessible.name: row.badgeLabel
        }
    }

    Text {
        width: row.width
        text: row.preview
        textFormat: Text.PlainText
        font.pixelSize: Theme.subheadline
        color: Theme.secondaryText
        maximumLineCount: 1
        elide: Text.ElideRight
    }

    Text {
        width: row.width
        text: row.caption
        textFormat: Text.PlainText
        font.pixelSize: Theme.caption
        color: Theme.tertiaryText
        elide: Text.ElideRight
    }
}
