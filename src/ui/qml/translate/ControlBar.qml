import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvinta

// The bar at the bottom of the translate screen: Start/Stop in the middle; over it, the running status at the
// left and the audio-source menu at the right. Ctrl+Return presses the primary button while it is enabled.
Item {
    id: root

    required property ControlBarModel model
    required property TranslateSettings settings
    signal primary()

    implicitHeight: Math.max(primaryButton.implicitHeight, sideRow.implicitHeight)

    AppButton {
        id: primaryButton
        objectName: "primaryButton"
        anchors.centerIn: parent
        prominent: true
        capsule: true
        tint: root.model.primaryIsStop ? Theme.redFill : Theme.accentFill
        text: root.model.primaryTitle
        symbol: root.model.primarySymbol
        font.pixelSize: Theme.headline
        font.weight: Theme.headlineWeight
        labelHorizontalPadding: 10
        labelVerticalPadding: 6
        enabled: root.model.primaryEnabled
        onClicked: root.primary()
    }

    Shortcut {
        sequence: "Ctrl+Return"
        enabled: primaryButton.enabled
        onActivated: root.primary()
    }

    RowLayout {
        id: sideRow
        anchors.fill: parent
        spacing: Theme.defaultSpacing

        Row {
            objectName: "runningStatus"
            Layout.alignment: Qt.AlignVCenter
            spacing: 8
            visible: root.model.showsStatus

            LevelMeter {
                objectName: "controlBarMeter"
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 14
                barCount: 3
                level: root.model.level
            }

            Text {
                objectName: "elapsedTime"
                anchors.verticalCenter: parent.verticalCenter
                text: root.model.elapsedText
                font.pixelSize: Theme.callout
                font.family: "monospace"
                color: Theme.secondaryText
            }
        }

        Item { Layout.fillWidth: true }

        T.Button {
            id: audioButton
            objectName: "audioSourceMenu"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 32
            implicitHeight: 32
            enabled: root.model.audioSourceEnabled
            Accessible.name: qsTranslate("Orvinta", "Audio Source")
            Accessible.role: Accessible.ButtonMenu
            ToolTip.visible: hovered && !audioMenu.open
            ToolTip.delay: 600
            ToolTip.text: qsTranslate("Orvinta", "Audio Source")

            background: GlassSurface {
                shape: GlassSurface.Circle
                interactive: true
                pressed: audioButton.down || audioMenu.open
            }
            contentItem: Icon {
                symbol: root.model.audioSourceSymbol
                size: Theme.body
                color: audioButton.enabled ? Theme.secondaryText : Theme.disabledText
            }

            onClicked: audioMenu.popup(audioButton, menu => ({x: audioButton.width - menu.width, y: -menu.height}))

            MenuLoader {
                id: audioMenu
                sourceComponent: ChoiceMenu {
                    title: qsTranslate("Orvinta", "Audio Source")
                    objectPrefix: "audioSource"
                    current: root.settings.audioSource
                    choices: root.model.audioSourceChoices
                    onChosen: value => root.settings.audioSource = value
                }
            }
        }
    }
}
