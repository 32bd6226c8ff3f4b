import QtQuick
import Orvinta

// "Log File" over the main window: no file manager could show the log file.
Rectangle {
    width: 460
    height: 260
    color: Theme.windowBackground

    LogFileDialog {
        id: dialog
        message: ""
    }

    // Called by the gallery once the scene is in its window.
    function showMessage() {
        dialog.message = qsTranslate("Orvinta", "No file manager could show the log file. It is at %1")
            .arg("/home/ana/.local/share/Orvinta/Logs/orvinta.log")
    }
}
