import QtQuick
import QtQuick.Controls
import Orvinta

// The application's menus open: a language picker with the languages this computer cannot use marked, and a
// command menu with the entry under the keyboard highlighted and a destructive command.
Rectangle {
    width: 470
    height: 190
    color: Theme.windowBackground

    ChoiceMenu {
        id: languages
        x: 16
        y: 16
        current: "en"
        choices: [{ value: "ja", title: "Japanese" }, { value: "en", title: "English" }, { value: "zh", title: "Chinese" }]
        unavailable: ["ja", "zh"]
    }

    AppMenu {
        id: commands
        x: 250
        y: 16

        SymbolMenuItem { text: "Copy Transcript"; symbol: "doc.on.doc" }
        SymbolMenuItem { text: "Save as Text…"; symbol: "square.and.arrow.down"; highlighted: true }
        SymbolMenuItem { text: "Delete"; symbol: "trash"; tint: Theme.red }
    }

    // Called by the gallery once the scene is in its window.
    function openMenus() {
        languages.open()
        commands.open()
    }
}
