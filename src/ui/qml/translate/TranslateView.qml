import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvinta

// The translate screen, the main screen's body: the language bar, the centre (the transcript, the listening
// view, "Ready When You Are" or the setup card), the meeting's error banner, the server-recognition notice and
// the control bar. Its work lasts exactly as long as the screen (see TranslateViewModel).
//
// The screen works on the application's stores, or on `stores` when a caller (the gallery) gives its own;
// `reports` serve the error banner's copy button. `toolbarItems` is the screen's own toolbar item, the
// floating-subtitles toggle, for the window's toolbar.
Item {
    id: root

    property QtObject session
    property QtObject readiness
    property QtObject sync
    property QtObject account
    property QtObject modelContext
    property QtObject subtitles
    property DiagnosticReports reports
    property TranslateStores stores: null
    readonly property TranslateViewModel model: screenModel
    property Component toolbarItems: Component {
        FloatingSubtitlesToggle {
            settings: screenModel.settings
        }
    }

    TranslateViewModel {
        id: screenModel
        stores: root.stores
        session: root.session
        readiness: root.readiness
        sync: root.sync
        account: root.account
        modelContext: root.modelContext
        subtitles: root.subtitles
    }

    Loader {
        anchors.fill: parent
        active: screenModel.ready
        sourceComponent: screenContent
    }

    Component {
        id: screenContent

        ColumnLayout {
            spacing: 0

            LanguageBar {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.defaultPadding
                Layout.rightMargin: Theme.defaultPadding
                Layout.topMargin: 8
                model: screenModel
                enabled: screenModel.languageBarEnabled
            }

            TranslateCentre {
                Layout.fillWidth: true
                Layout.fillHeight: true
                model: screenModel
            }

            SlidingBanner {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.defaultPadding
                Layout.rightMargin: Theme.defaultPadding
                shown: screenModel.hasError
                message: screenModel.errorMessage
                reports: root.reports
                onDismiss: screenModel.dismissError()
            }

            Row {
                id: notice
                objectName: "serverRecognitionNotice"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 6
                visible: screenModel.serverRecognitionNotice !== ""
                spacing: 6

                Icon {
                    symbol: "icloud"
                    size: Theme.footnote
                    color: Theme.secondaryText
                }
                Text {
                    width: notice.width - x
                    text: screenModel.serverRecognitionNotice
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.footnote
                    color: Theme.secondaryText
                }
            }

            ControlBar {
                Layout.fillWidth: true
                Layout.margins: Theme.defaultPadding
                model: screenModel.controlBar
                settings: screenModel.settings
                onPrimary: screenModel.primaryAction()
            }
        }
    }
}
