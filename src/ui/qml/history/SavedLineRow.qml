import QtQuick
import Orvinta

// One stored line of a saved meeting's transcript: the translation large ("…" while there is none) above the
// original; the user's own lines stand on the right, the translation in the accent colour.
Column {
    id: row

    required property string original
    required property string translation
    required property bool isMine

    spacing: 4

    TextEdit {
        width: row.width
        readOnly: true
        selectByMouse: true
        text: row.translation === "" ? "\u2026" : row.translation
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        horizontalAlignment: row.isMine ? TextEdit.AlignRight : TextEdit.AlignLeft
        font.pixelSize: Theme.title3
        font.weight: Font.Medium
        color: row.isMine ? Theme.accent : Theme.primaryText
    }

    TextEdit {
        width: row.width
        readOnly: true
        selectByMouse: true
        text: row.original
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        horizontalAlignment: row.isMine ? TextEdit.AlignRight : TextEdit.AlignLeft
        font.pixelSize: Theme.subheadline
        color: Theme.secondaryText
    }
}
