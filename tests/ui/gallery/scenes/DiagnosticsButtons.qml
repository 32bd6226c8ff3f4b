import QtQuick
import Orvinta

// The copy and send buttons: as first shown, "Copied", "Sending…", "Sent", a failure under the send button, and
// the copy button drawn as its symbol alone beside a banner's text.
Rectangle {
    id: scene

    required property DiagnosticReports sending
    required property DiagnosticReports sent
    required property DiagnosticReports failing

    width: 460
    height: 230
    color: Theme.windowBackground

    component Caption: Text {
        width: 90
        font.pixelSize: Theme.caption
        color: Theme.tertiaryText
    }

    Column {
        id: column
        x: 20
        y: 20
        spacing: 16

        Row {
            spacing: 16
            Caption { text: "initial" }
            DiagnosticsButton { reports: scene.sent }
            SendReportButton { reports: scene.sent }
        }
        Row {
            spacing: 16
            Caption { text: "copied, sending" }
            DiagnosticsButton {
                reports: scene.sent
                Component.onCompleted: model.copyLog()
            }
            SendReportButton {
                reports: scene.sending
                Component.onCompleted: model.send()
            }
        }
        Row {
            spacing: 16
            Caption { text: "sent, failed" }
            SendReportButton {
                reports: scene.sent
                Component.onCompleted: model.send()
            }
            SendReportButton {
                reports: scene.failing
                maximumTextWidth: 200
                Component.onCompleted: model.send()
            }
        }
        Row {
            spacing: 10
            Caption { text: "icon only" }
            Text {
                text: "Could not start the microphone."
                font.pixelSize: Theme.callout
                color: Theme.primaryText
            }
            DiagnosticsButton {
                iconOnly: true
                reports: scene.sent
            }
        }
    }
}
