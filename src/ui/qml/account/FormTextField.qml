import QtQuick
import QtQuick.Controls
import Orvinta

// A text field of the sign-in form: a rounded border that shows the keyboard focus, in the theme's colours.
TextField {
    id: field

    font.pixelSize: Theme.body
    color: enabled ? Theme.primaryText : Theme.disabledText
    placeholderTextColor: enabled ? Theme.tertiaryText : Theme.disabledText
    selectionColor: Theme.accentFill
    selectedTextColor: Theme.accentText
    leftPadding: 8
    rightPadding: 8
    topPadding: 6
    bottomPadding: 6

    background: Rectangle {
        implicitHeight: 28
        radius: 6
        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.07) : "white"
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Theme.withAlpha(Theme.accent, 0.75) : Theme.separator
    }
}
