import QtQuick
import QtQuick.Templates as T
import Orvinta

// The plain button style: the label alone, without fill or border, in `color` (the secondary text colour unless
// the caller chooses another), grey while disabled. Used for icon-only dismiss buttons, "Check Again", the swap
// button and the like.
T.Button {
    id: control

    property string symbol: ""
    property color color: Theme.secondaryText

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 2
    font.pixelSize: Theme.body
    display: symbol === "" ? T.AbstractButton.TextOnly : T.AbstractButton.TextBesideIcon
    opacity: down ? 0.6 : 1
    Accessible.name: text

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    FocusRing {
        control: control
        controlRadius: 4
    }

    contentItem: ButtonLabel {
        symbol: control.symbol
        text: control.text
        display: control.display
        font: control.font
        color: control.enabled ? control.color : Theme.disabledText
    }
}
