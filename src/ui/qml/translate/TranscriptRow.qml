import QtQuick
import Orvinta

// One line of a transcript: the translation large above the original, or the line once when its translation is
// the line itself (English into English); "…" above the original while the translation has not come. The user's
// own lines stand on the right with the translation in the accent colour; a line still being spoken is drawn
// lighter. Both texts can be selected. Also the row of a saved meeting's transcript.
Column {
    id: root

    required property string original
    required property string translation
    required property bool isMine
    required property bool isFinal
    // Whether a long text shows only its end after "…" (the translation's last four lines, the original's last
    // three), so the newest words of a line being spoken stay in view.
    property bool showsEnd: false

    readonly property int alignment: isMine ? Text.AlignRight : Text.AlignLeft
    // The original stands under the translation unless the translation is the line itself.
    readonly property bool showsOriginal: translation !== original

    function shown(text, font, lines) {
        return showsEnd ? TextFit.fittedTail(text, font, width, lines) : text
    }

    // A line still being spoken is drawn lighter, as light as still reads.
    function drawn(colour) {
        return isFinal ? colour : Theme.beingSpoken(colour)
    }

    spacing: 4

    TextEdit {
        id: translationText
        width: root.width
        text: root.translation !== "" ? root.shown(root.translation, font, 4) : "…"
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        horizontalAlignment: root.alignment
        readOnly: true
        selectByMouse: true
        font.pixelSize: Theme.title3
        font.weight: Font.Medium
        color: root.drawn(root.isMine ? Theme.accent : Theme.primaryText)
        selectionColor: Theme.accentFill
        selectedTextColor: Theme.accentText

        // The first translation that arrives fades in; a row made for a line that has one shows it at once, and
        // so does every later change of it (a line being spoken changes it several times a second, and a fade
        // for each would keep the window drawing for the whole meeting).
        property bool made: false
        property bool showsTranslation: false
        Component.onCompleted: {
            made = true
            showsTranslation = root.translation !== ""
        }
        onTextChanged: {
            const arrived = made && !showsTranslation && root.translation !== ""
            showsTranslation = root.translation !== ""
            if (arrived)
                fadeIn.restart()
        }
        NumberAnimation on opacity {
            id: fadeIn
            running: false
            from: 0.2
            to: 1
            duration: 200
        }
    }

    TextEdit {
        width: root.width
        visible: root.showsOriginal
        text: root.shown(root.original, font, 3)
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        horizontalAlignment: root.alignment
        readOnly: true
        selectByMouse: true
        font.pixelSize: Theme.subheadline
        color: root.drawn(Theme.secondaryText)
        selectionColor: Theme.accentFill
        selectedTextColor: Theme.accentText
    }
}
