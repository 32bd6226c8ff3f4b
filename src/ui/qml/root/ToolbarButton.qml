import QtQuick
import QtQuick.Controls as C
import QtQuick.Templates as T
import Orvinta

// A button of the main window's toolbar: its symbol alone, its text as the tooltip and the accessible name.
PlainButton {
    id: control

    display: T.AbstractButton.IconOnly
    color: Theme.primaryText
    font.pixelSize: Theme.title2
    padding: 6
    hoverEnabled: true

    C.ToolTip.visible: hovered
    C.ToolTip.delay: 600
    C.ToolTip.text: text
}
