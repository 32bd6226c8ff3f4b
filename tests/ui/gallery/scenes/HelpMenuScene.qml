import QtQuick
import QtQuick.Controls
import Orvinta

// The main window's menu bar with its Help menu open.
Rectangle {
    width: 460
    height: 150
    color: Theme.windowBackground

    AppMenuBar {
        id: bar
        width: parent.width

        AppMenu {
            id: help
            title: qsTranslate("Orvinta", "Help")

            AppMenuItem { text: qsTranslate("Orvinta", "Copy Diagnostic Log") }
            AppMenuItem { text: qsTranslate("Orvinta", "Show Log File in Finder"); highlighted: true }
        }
    }

    // Called by the gallery once the scene is in its window.
    function openMenus() {
        bar.itemAt(0).highlighted = true
        help.popup(bar.itemAt(0), 0, bar.height)
    }
}
