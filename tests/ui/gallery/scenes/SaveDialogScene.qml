import QtQuick
import QtQuick.Window
import Orvinta

// "Save as Text…" as Qt's own file dialog draws it (the gallery has no desktop dialog), in the window it opens in
// over the history sheet: the gallery draws that window (`drawnWindow`) once `openDialog` has run.
Rectangle {
    id: scene

    required property url folder
    property Window drawnWindow: null

    width: 460
    height: 120
    color: Theme.windowBackground

    SaveTextDialog {
        id: saver
        folder: scene.folder
        file: scene.folder + "/Meeting 2025-03-07 14-05.txt"
    }

    function openDialog() {
        saver.open()
        drawnWindow = saver.ownDialogWindow
    }
}
