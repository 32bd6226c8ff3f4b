import QtQuick
import Orvinta

// The one-time setup card: what the download is about, one row per requirement with its state and button, and
// a note when a language cannot be used on this device, which says what works here (`hint`). At most 460 px wide.
Item {
    id: root

    required property ReadinessCardModel card
    property string hint: ""

    implicitWidth: 460
    implicitHeight: content.height + 44

    GlassSurface {
        anchors.fill: parent
        cornerRadius: 26
    }

    Column {
        id: content
        x: 22
        y: 22
        width: root.width - 44
        spacing: 18

        Column {
            width: parent.width
            spacing: 6

            Icon {
                // 4 px more below the symbol than between the other parts.
                height: implicitHeight + 4
                verticalAlignment: Text.AlignTop
                symbol: "arrow.down.circle"
                size: Theme.largeTitle
                color: Theme.accent
            }
            Text {
                text: qsTranslate("Orvinta", "One-Time Setup")
                font.pixelSize: Theme.title2
                font.weight: Font.DemiBold
                color: Theme.primaryText
            }
            Text {
                width: parent.width
                text: qsTranslate("Orvinta", "Orvinta uses Apple's on-device models, so meeting audio never leaves this device. These languages need a one-time download.")
                wrapMode: Text.Wrap
                font.pixelSize: Theme.callout
                color: Theme.secondaryText
            }
        }

        Rectangle {
            width: parent.width
            height: rows.height + 8
            radius: 14
            color: Theme.withAlpha(Theme.quaternary, Theme.quaternary.a * 0.5)

            Column {
                id: rows
                x: 14
                y: 4
                width: parent.width - 28

                Repeater {
                    model: root.card

                    Column {
                        id: entry
                        required property int index
                        required property string symbol
                        required property string title
                        required property string detail
                        required property int accessory
                        required property real fraction
                        required property string buttonTitle
                        required property bool showsDivider

                        objectName: "readinessRow." + index
                        width: rows.width

                        ReadinessRow {
                            width: parent.width
                            height: implicitHeight
                            card: root.card
                            index: entry.index
                            symbol: entry.symbol
                            title: entry.title
                            detail: entry.detail
                            accessory: entry.accessory
                            fraction: entry.fraction
                            buttonTitle: entry.buttonTitle
                        }
                        Rectangle {
                            visible: entry.showsDivider
                            x: 40
                            width: parent.width - 40
                            height: 1
                            color: Theme.separator
                        }
                    }
                }
            }
        }

        Row {
            objectName: "unavailableNote"
            width: parent.width
            visible: root.card.showsNote
            spacing: 6

            Icon {
                id: noteSymbol
                symbol: "info.circle"
                size: Theme.body
                color: Theme.secondaryText
            }
            Text {
                objectName: "unavailableNoteText"
                width: parent.width - noteSymbol.width - parent.spacing
                text: {
                    const note = qsTranslate("Orvinta", "One of these languages is not available on this device. Choose another language.")
                    return root.hint === "" ? note : note + " " + root.hint
                }
                wrapMode: Text.Wrap
                font.pixelSize: Theme.body
                color: Theme.primaryText
            }
        }
    }
}
