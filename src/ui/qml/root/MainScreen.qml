import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvinta

// The main screen: the toolbar with the title, the translate screen's own items, History and Account; the
// optional-update banner above the translate screen; and the two sheets, each made the first time it is shown.
Item {
    id: screen

    required property RootViewModel model
    required property AppEnvironment app

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: toolbar
            Layout.fillWidth: true
            implicitHeight: 40
            color: Theme.windowBackground

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Theme.defaultPadding
                anchors.rightMargin: Theme.defaultPadding - 4
                spacing: 4

                Text {
                    Layout.fillWidth: true
                    text: qsTranslate("Orvinta", "Orvinta")
                    font.pixelSize: Theme.headline
                    font.weight: Theme.headlineWeight
                    color: Theme.primaryText
                    elide: Text.ElideRight
                }
                Loader {
                    sourceComponent: translate.toolbarItems
                }
                ToolbarButton {
                    objectName: "historyButton"
                    text: qsTranslate("Orvinta", "History")
                    symbol: "clock.arrow.circlepath"
                    onClicked: screen.model.showsHistory = true
                }
                ToolbarButton {
                    objectName: "accountButton"
                    text: qsTranslate("Orvinta", "Account")
                    symbol: screen.model.accountSymbol
                    onClicked: screen.model.showsAccount = true
                }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.separator
            }
        }

        Loader {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.defaultPadding
            Layout.rightMargin: Theme.defaultPadding
            Layout.topMargin: 8
            active: screen.model.banner !== null
            visible: active
            sourceComponent: UpdateBanner {
                model: screen.model.banner
            }
        }

        TranslateView {
            id: translate
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: screen.app.makeTranslateScreen(translate)
            reports: screen.app.reports
        }
    }

    // Where no free place is left on the screen, the floating panel may cover the translate screen's centre.
    Binding {
        target: screen.app.subtitles
        property: "coverableArea"
        value: translate.coverableArea
    }

    SheetLoader {
        sheet: Qt.resolvedUrl("HistorySheet.qml")
        wanted: screen.model.showsHistory
        model: screen.model
        app: screen.app
    }

    SheetLoader {
        sheet: Qt.resolvedUrl("AccountSheet.qml")
        wanted: screen.model.showsAccount
        model: screen.model
        app: screen.app
    }
}
