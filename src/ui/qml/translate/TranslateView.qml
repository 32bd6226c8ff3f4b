import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvinta

// The translate screen, the main screen's body: the language bar, the centre (the transcript, the listening
// view, "Ready When You Are" or the setup card), the meeting's error banner, the server-recognition notice and
// the control bar. Its work lasts exactly as long as the screen (see TranslateViewModel).
//
// The screen shows `model`, made on the application's stores (AppEnvironment.makeTranslateScreen) or on a
// caller's own (the gallery's); `reports` serve the error banner's copy button. `toolbarItems` is the screen's
// own toolbar item, the floating-subtitles toggle, for the window's toolbar.
Item {
    id: root

    required property TranslateViewModel model
    property DiagnosticReports reports
    property Component toolbarItems: Component {
        FloatingSubtitlesToggle {
            settings: root.model.settings
        }
    }
    // The part of the screen a running meeting can do without: the centre, which holds no control then.
    readonly property Item coverableArea: centre

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        LanguageBar {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.defaultPadding
            Layout.rightMargin: Theme.defaultPadding
            Layout.topMargin: 8
            model: root.model
            enabled: root.model.languageBarEnabled
        }

        TranslateCentre {
            id: centre
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: root.model
        }

        SlidingBanner {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.defaultPadding
            Layout.rightMargin: Theme.defaultPadding
            shown: root.model.hasError
            message: root.model.errorMessage
            reports: root.reports
            onDismiss: root.model.dismissError()
        }

        Row {
            id: notice
            objectName: "serverRecognitionNotice"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 6
            visible: root.model.serverRecognitionNotice !== ""
            spacing: 6

            Icon {
                symbol: "icloud"
                size: Theme.footnote
                color: Theme.secondaryText
            }
            Text {
                width: notice.width - x
                text: root.model.serverRecognitionNotice
                wrapMode: Text.Wrap
                font.pixelSize: Theme.footnote
                color: Theme.secondaryText
            }
        }

        ControlBar {
            Layout.fillWidth: true
            Layout.margins: Theme.defaultPadding
            model: root.model.controlBar
            settings: root.model.settings
            onPrimary: root.model.primaryAction()
        }
    }
}
