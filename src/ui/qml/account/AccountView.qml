import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvinta

// The account sheet: while nobody is signed in, the sign-in page (the e-mail code form, Google, the diagnostics
// buttons); while a user is, the grouped form (who, the backup with "Sync Now", the diagnostics buttons,
// "Sign Out"). It shows what the stores hold and switches pages by itself. Made each time the sheet opens and
// removed when it closes, which ends a Google sign-in that still waits.
Item {
    id: root

    required property AccountStore account
    required property CloudSync sync
    required property DiagnosticReports reports
    readonly property alias model: model

    // Closes the sheet (through its window, as the window manager would).
    function dismiss() {
        if (Window.window)
            Window.window.close()
    }

    AccountViewModel {
        id: model
        account: root.account
        sync: root.sync
    }

    Component.onCompleted: model.appear()
    Component.onDestruction: model.disappear()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            implicitHeight: 44

            Text {
                anchors.centerIn: parent
                text: qsTranslate("Orvinta", "Account")
                font.pixelSize: Theme.headline
                font.weight: Theme.headlineWeight
                color: Theme.primaryText
            }

            PlainButton {
                objectName: "doneButton"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: qsTranslate("Orvinta", "Done")
                color: Theme.accent
                font.weight: Font.DemiBold
                onClicked: root.dismiss()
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
            Layout.fillHeight: true
            sourceComponent: model.signedIn ? signedInForm : signedOutPage
        }
    }

    Component {
        id: signedOutPage

        ScrollView {
            id: scroll
            objectName: "signedOutPage"
            contentWidth: availableWidth
            contentHeight: page.implicitHeight + 2 * 24
            ScrollBar.vertical.policy: ScrollBar.AsNeeded
            Component.onCompleted: contentItem.boundsBehavior = Flickable.StopAtBounds

            ColumnLayout {
                id: page
                width: Math.min(340, scroll.availableWidth - 2 * 24)
                x: (scroll.availableWidth - width) / 2
                y: 24
                spacing: 20

                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 8
                    symbol: "icloud.and.arrow.up"
                    size: 44
                    color: Theme.accent
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    Text {
                        Layout.fillWidth: true
                        text: qsTranslate("Orvinta", "Back Up Your Meetings")
                        font.pixelSize: Theme.title2
                        font.weight: Font.DemiBold
                        color: Theme.primaryText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }
                    Text {
                        Layout.fillWidth: true
                        text: qsTranslate("Orvinta", "Sign in to keep transcripts in the cloud and see them on your other devices. Audio is never uploaded, and the app works fully without an account.")
                        font.pixelSize: Theme.callout
                        color: Theme.secondaryText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }
                }

                EmailSignIn {
                    Layout.fillWidth: true
                    account: root.account
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.defaultSpacing
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
                    Text {
                        text: qsTranslate("Orvinta", "or")
                        font.pixelSize: Theme.footnote
                        color: Theme.secondaryText
                    }
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
                }

                AppButton {
                    objectName: "googleButton"
                    Layout.fillWidth: true
                    capsule: true
                    enabled: !model.isSigningIn
                    text: model.googleButtonTitle
                    contentItem: WorkingLabel {
                        text: model.googleButtonTitle
                        working: model.isSigningIn
                        font.pixelSize: Theme.body
                        font.weight: Font.Medium
                    }
                    onClicked: model.startGoogleSignIn()
                }

                PlainButton {
                    objectName: "cancelSignIn"
                    Layout.alignment: Qt.AlignHCenter
                    visible: model.isSigningIn
                    text: qsTranslate("Orvinta", "Cancel")
                    onClicked: model.cancelSignIn()
                }

                Text {
                    objectName: "signInError"
                    Layout.fillWidth: true
                    visible: model.errorMessage !== ""
                    text: model.errorMessage
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.footnote
                    color: Theme.red
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }

                RowLayout {
                    Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
                    Layout.topMargin: 4
                    spacing: 16

                    DiagnosticsButton {
                        Layout.alignment: Qt.AlignTop
                        reports: root.reports
                    }
                    SendReportButton {
                        Layout.alignment: Qt.AlignTop
                        reports: root.reports
                        maximumTextWidth: 180
                    }
                }
            }
        }
    }

    Component {
        id: signedInForm

        ScrollView {
            id: scroll
            objectName: "signedInForm"
            contentWidth: availableWidth
            contentHeight: form.implicitHeight + 2 * 20
            Component.onCompleted: contentItem.boundsBehavior = Flickable.StopAtBounds

            ColumnLayout {
                id: form
                x: 20
                y: 20
                width: scroll.availableWidth - 2 * 20
                spacing: 18

                FormSection {
                    Layout.fillWidth: true
                    footer: model.sessionNotice

                    RowLayout {
                        objectName: "userRow"
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        Layout.bottomMargin: 4
                        spacing: 12

                        Icon {
                            symbol: "person.crop.circle.fill"
                            size: 38
                            color: Theme.accent
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                visible: model.userDisplayName !== ""
                                text: model.userDisplayName
                                textFormat: Text.PlainText
                                font.pixelSize: Theme.headline
                                font.weight: Theme.headlineWeight
                                color: Theme.primaryText
                                elide: Text.ElideRight
                            }
                            Text {
                                objectName: "userEmail"
                                Layout.fillWidth: true
                                text: model.userEmail
                                textFormat: Text.PlainText
                                font.pixelSize: Theme.subheadline
                                color: Theme.secondaryText
                                elide: Text.ElideRight
                            }
                        }
                    }
                }

                FormSection {
                    Layout.fillWidth: true
                    footer: qsTranslate("Orvinta", "Transcripts are saved on this device first, then backed up. Audio is never uploaded.")

                    RowLayout {
                        objectName: "backupRow"
                        Layout.fillWidth: true
                        spacing: Theme.defaultSpacing

                        ButtonLabel {
                            symbol: "icloud"
                            text: qsTranslate("Orvinta", "Cloud Backup")
                            font.pixelSize: Theme.body
                        }
                        Item { Layout.fillWidth: true; implicitHeight: 1 }
                        ActivityIndicator {
                            visible: model.backupSyncing
                            size: Theme.body
                        }
                        Text {
                            objectName: "backupStatus"
                            Layout.maximumWidth: 220
                            visible: !model.backupSyncing
                            text: model.backupText
                            textFormat: Text.PlainText
                            readonly property bool failed: model.backupFailed
                            font.pixelSize: failed ? Theme.footnote : Theme.body
                            color: failed ? Theme.red : Theme.secondaryText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignRight
                        }
                    }

                    AppButton {
                        objectName: "syncNow"
                        text: qsTranslate("Orvinta", "Sync Now")
                        symbol: "arrow.triangle.2.circlepath"
                        enabled: model.canSyncNow
                        onClicked: model.syncNow()
                    }
                }

                FormSection {
                    Layout.fillWidth: true
                    footer: qsTranslate("Orvinta", "The log records what the app did and any errors. It never contains what was said.")

                    DiagnosticsButton {
                        reports: root.reports
                    }
                    SendReportButton {
                        reports: root.reports
                        maximumTextWidth: form.width - 24
                        failureAlignment: Qt.AlignLeft
                    }
                }

                FormSection {
                    Layout.fillWidth: true
                    footer: qsTranslate("Orvinta", "Signing out keeps the meetings already on this device.")

                    AppButton {
                        id: signOut
                        objectName: "signOut"
                        text: qsTranslate("Orvinta", "Sign Out")
                        contentItem: ButtonLabel {
                            text: signOut.text
                            font: signOut.font
                            color: Theme.redOnButton
                        }
                        onClicked: model.signOut()
                    }
                }
            }
        }
    }
}
