import QtQuick
import QtQuick.Controls
import Orvinta

// A menu in the application's colours, light or dark with the desktop, in the body text size: its entries are
// AppMenuItems (or derive from it).
Menu {
    id: menu

    font.pixelSize: Theme.body
    padding: 4
    // A desktop menu is there at once and gone at once.
    enter: null
    exit: null

    background: Rectangle {
        objectName: "menuBackground"
        implicitWidth: 240
        implicitHeight: 24
        radius: 6
        color: Theme.menuBackground
        border.width: 1
        border.color: Theme.separator
    }
}
