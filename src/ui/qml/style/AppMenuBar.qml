import QtQuick
import QtQuick.Controls
import Orvinta

// The window's menu bar in the application's colours and body text size, whatever the desktop's menu font.
MenuBar {
    id: bar

    font.pixelSize: Theme.body

    delegate: MenuBarItem {
        id: entry

        objectName: menu ? menu.objectName + "Title" : ""
        font: bar.font
        contentItem: Text {
            objectName: "menuBarItemText"
            text: entry.text
            font: entry.font
            color: entry.highlighted ? Theme.accentText : Theme.primaryText
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            implicitHeight: 24
            radius: 4
            color: entry.highlighted ? Theme.accentFill : "transparent"
        }
    }

    background: Rectangle {
        implicitHeight: 26
        color: Theme.windowBackground

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.separator
        }
    }
}
