import QtQuick
import QtQuick.Templates as T
import Orvinta

// The style of the main action buttons: filled in the tint colour when `prominent`, otherwise bordered (a light
// fill with a hairline outline). `capsule` gives the capsule border shape some callers ask for. The label is the
// text, optionally after a symbol; `display` chooses icon only, text only or both; a caller that pads its label
// sets labelHorizontalPadding and labelVerticalPadding, which add to the style's own padding. A disabled button
// keeps its style and stays readable in light and dark: a filled one keeps a pale fill of its tint under a grey
// label (white on a dimmed tint would not be readable, and would look enabled in the dark); a bordered one
// turns its label grey over a fainter fill. A caller that sets its own label colours it with labelColor.
T.Button {
    id: control

    property bool prominent: false
    property bool capsule: false
    property color tint: Theme.accentFill
    property string symbol: ""
    property real labelHorizontalPadding: 0
    property real labelVerticalPadding: 0

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    horizontalPadding: 10 + labelHorizontalPadding
    verticalPadding: 4 + labelVerticalPadding
    font.pixelSize: Theme.body
    display: symbol === "" ? T.AbstractButton.TextOnly : T.AbstractButton.TextBesideIcon
    Accessible.name: text

    readonly property color labelColor: !enabled ? Theme.secondaryText : prominent ? Theme.accentText : Theme.primaryText

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    FocusRing {
        control: control
        controlRadius: background.radius
    }

    contentItem: ButtonLabel {
        symbol: control.symbol
        text: control.text
        display: control.display
        font: control.font
        color: control.labelColor
    }

    background: Rectangle {
        implicitHeight: 22
        radius: control.capsule ? height / 2 : 6
        antialiasing: true
        color: {
            if (control.prominent && !control.enabled)
                return Qt.tint(Theme.windowBackground, Qt.rgba(control.tint.r, control.tint.g, control.tint.b, 0.3))
            if (!control.enabled)
                return Theme.disabledButtonFill
            const base = control.prominent ? control.tint : Theme.buttonFill
            // A filled button darkens under the pointer: lighter, its label would read less well.
            return control.down ? Qt.darker(base, control.prominent ? 1.15 : 1.6)
                                : control.hovered ? (control.prominent ? Qt.darker(base, 1.06) : Qt.lighter(base, 1.06))
                                                  : base
        }
        border.width: control.prominent ? 0 : 0.5
        border.color: Theme.separator
    }
}
