import QtQuick
import Orvinta

// Every surface shape the screens use, over a busy backdrop so that the translucency shows.
Rectangle {
    width: 560
    height: 430
    color: Theme.windowBackground

    // The backdrop: coloured stripes and words under the surfaces.
    Repeater {
        model: 14
        Rectangle {
            x: index * 40
            width: 20
            height: parent.height
            rotation: 12
            color: ["#e8553f", "#f0b429", "#3ca370", "#3d7be0"][index % 4]
            opacity: 0.55
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16

        Item {
            width: 300; height: 110
            GlassSurface { anchors.fill: parent; cornerRadius: 26 }
            Text {
                anchors.centerIn: parent
                text: "Readiness card · radius 26"
                font.pixelSize: Theme.title3
                color: Theme.primaryText
            }
        }

        Item {
            width: 480; height: 40
            GlassSurface { anchors.fill: parent; cornerRadius: 14 }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                x: 12
                text: "Update banner · radius 14"
                font.pixelSize: Theme.callout
                color: Theme.primaryText
            }
        }

        Item {
            width: 480; height: 46
            GlassSurface { anchors.fill: parent; cornerRadius: 16 }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                x: 12
                text: "Error banner · radius 16"
                font.pixelSize: Theme.callout
                color: Theme.primaryText
            }
        }

        Item {
            width: 360; height: 40
            GlassSurface { anchors.fill: parent; shape: GlassSurface.Capsule }
            Text {
                anchors.centerIn: parent
                text: "Language bar · capsule"
                font.pixelSize: Theme.callout
                font.weight: Font.Medium
                color: Theme.primaryText
            }
        }

        Row {
            spacing: 20
            Repeater {
                model: [{ label: "circle", pressed: false }, { label: "circle, pressed", pressed: true }]
                Column {
                    spacing: 4
                    Item {
                        width: 32; height: 32
                        GlassSurface {
                            anchors.fill: parent
                            shape: GlassSurface.Circle
                            interactive: true
                            pressed: modelData.pressed
                        }
                        Icon { anchors.centerIn: parent; symbol: "macbook.and.iphone"; color: Theme.secondaryText }
                    }
                    Text { text: modelData.label; font.pixelSize: Theme.caption; color: Theme.primaryText }
                }
            }
        }
    }
}
