import QtQuick
import Orvinta

// The Account sheet of the main screen, shown while the root view shows Account.
Sheet {
    id: sheet

    required property RootViewModel model
    required property AppEnvironment app

    objectName: "accountSheet"
    title: qsTranslate("Orvinta", "Account")
    ownSize: Qt.size(420, 560)
    shown: model.showsAccount
    onDismissed: model.showsAccount = false
    content: Component {
        AccountView {
            account: sheet.app.account
            sync: sheet.app.sync
            reports: sheet.app.reports
        }
    }
}
