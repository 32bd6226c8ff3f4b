import QtQuick
import QtQuick.Templates as T
import Orvinta

// The ring around a control that has the keyboard's focus, drawn just outside its edge. It shows only for focus
// that came from the keyboard (Tab, Shift+Tab, a shortcut), never for a click. Make it a child of the control; an
// item that is no control tells when the ring shows through `shown`.
Rectangle {
    property T.Control control: null
    property bool shown: control !== null && control.visualFocus
    // The control's own corner radius.
    property real controlRadius: 6

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -3
    radius: controlRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    antialiasing: true
    visible: shown
    z: 1
}
