import QtQuick
import Orvinta

// The account sheet at the size the main window gives it.
Rectangle {
    id: scene

    required property AccountStore account
    required property CloudSync sync
    required property DiagnosticReports reports

    width: 420
    height: 560
    color: Theme.windowBackground

    AccountView {
        anchors.fill: parent
        account: scene.account
        sync: scene.sync
        reports: scene.reports
    }
}
