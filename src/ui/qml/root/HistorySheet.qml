import QtQuick
import Orvinta

// The History sheet of the main screen, shown while the root view shows History.
Sheet {
    id: sheet

    required property RootViewModel model
    required property AppEnvironment app

    objectName: "historySheet"
    title: qsTranslate("Orvinta", "History")
    width: 420
    height: 520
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
