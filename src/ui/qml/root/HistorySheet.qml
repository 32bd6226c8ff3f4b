import QtQuick
import Orvinta

// The History sheet of the main screen, shown while the root view shows History.
Sheet {
    id: sheet

    required property RootViewModel model
    required property AppEnvironment app

    objectName: "historySheet"
    title: qsTranslate("Orvinta", "History")
    ownSize: Qt.size(420, 520)
    // The list and a meeting's page take the whole window: the translate screen does not show beside them.
    coversItsWindow: true
    shown: model.showsHistory
    onDismissed: model.showsHistory = false
    content: Component {
        HistoryView {
            id: history
            model: sheet.app.makeHistory(history)
            onDismissed: sheet.model.showsHistory = false
        }
    }
}
