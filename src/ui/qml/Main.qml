import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Orvinta

// The application's one window, "main": the root view with the stores, and the Help menu. The application shows
// it once it has given it its place and size (see WindowFit).
ApplicationWindow {
    id: window

    required property AppEnvironment app
    required property RootViewModel rootView
    required property OrvintaApp application

    objectName: "main"
    title: qsTranslate("Orvinta", "Orvinta")
    width: 460
    height: 660
    minimumWidth: 400
    // The content's minimum, under the menu bar.
    minimumHeight: 520 + (menuBar ? menuBar.implicitHeight : 0)
    color: Theme.windowBackground

    menuBar: AppMenuBar {
        AppMenu {
            objectName: "helpMenu"
            title: qsTranslate("Orvinta", "Help")

            AppMenuItem {
                objectName: "copyDiagnosticLogCommand"
                text: qsTranslate("Orvinta", "Copy Diagnostic Log")
                onTriggered: window.application.copyDiagnosticLog()
            }
            AppMenuItem {
                objectName: "showLogFileCommand"
                text: qsTranslate("Orvinta", "Show Log File in Finder")
                onTriggered: window.application.showLogFileInFileManager()
            }
        }
    }

    RootView {
        anchors.fill: parent
        model: window.rootView
        app: window.app
    }

    LogFileDialog {
        message: window.application.logFileNotShown
        onDismissed: window.application.dismissLogFileNotShown()
    }
}
