import QtQuick
import Orvinta

// The text styles and colours of the Theme.
Rectangle {
    width: 460
    height: 400
    color: Theme.windowBackground

    Column {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 6

        Repeater {
            model: [
                { name: "Large Title 26", size: Theme.largeTitle, weight: Font.Normal },
                { name: "Title 2 17", size: Theme.title2, weight: Font.DemiBold },
                { name: "Title 3 15", size: Theme.title3, weight: Font.Medium },
                { name: "Headline 13 bold", size: Theme.headline, weight: Theme.headlineWeight },
                { name: "Body 13", size: Theme.body, weight: Font.Normal },
                { name: "Callout 12", size: Theme.callout, weight: Font.Normal },
                { name: "Subheadline 11", size: Theme.subheadline, weight: Font.Normal },
                { name: "Footnote 10", size: Theme.footnote, weight: Font.Normal },
                { name: "Caption 10", size: Theme.caption, weight: Font.Normal }
            ]
            Text {
                text: modelData.name
                font.pixelSize: modelData.size
                font.weight: modelData.weight
                color: Theme.primaryText
            }
        }

        Item { width: 1; height: 8 }

        Row {
            spacing: 8
            Repeater {
                model: [
                    { name: "primary", colour: Theme.primaryText },
                    { name: "secondary", colour: Theme.secondaryText },
                    { name: "tertiary", colour: Theme.tertiaryText },
                    { name: "accent", colour: Theme.accent },
                    { name: "green", colour: Theme.green },
                    { name: "red", colour: Theme.red },
                    // A colour of symbols only (the error banner's warning sign): its name is no text in it.
                    { name: "orange", colour: Theme.orange, symbolOnly: true }
                ]
                Column {
                    spacing: 3
                    Rectangle { width: 52; height: 24; radius: 5; color: modelData.colour }
                    Text {
                        text: modelData.name
                        font.pixelSize: Theme.caption
                        color: modelData.symbolOnly ? Theme.secondaryText : modelData.colour
                    }
                }
            }
        }

        Rectangle { width: 420; height: 1; color: Theme.separator }
        Text { text: "Separator above"; font.pixelSize: Theme.footnote; color: Theme.secondaryText }
    }
}
