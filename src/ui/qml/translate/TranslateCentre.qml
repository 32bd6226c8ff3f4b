import QtQuick
import QtQuick.Controls
import Orvinta

// The centre of the translate screen: whichever of the transcript, the listening view, the ready placeholder
// and the setup card the screen asks for, cross-fading from one to the next.
Item {
    id: root

    required property TranslateViewModel model

    component Face: Loader {
        required property int centre
        anchors.fill: parent
        opacity: root.model.centre === centre ? 1 : 0
        active: opacity > 0
        visible: active
        Behavior on opacity { NumberAnimation { duration: 300 } }
    }

    Face {
        centre: TranslateViewModel.Transcript
        sourceComponent: TranscriptView {
            objectName: "transcriptView"
            lines: root.model.transcript
        }
    }

    Face {
        centre: TranslateViewModel.Listening
        sourceComponent: Item {
            ListeningView {
                objectName: "listeningView"
                anchors.centerIn: parent
                level: root.model.level
            }
        }
    }

    Face {
        centre: TranslateViewModel.Ready
        sourceComponent: Item {
            ReadyPlaceholder {
                objectName: "readyPlaceholder"
                anchors.centerIn: parent
                width: Math.min(parent.width - 2 * Theme.defaultPadding, 320)
                description: root.model.readyDescription
            }
        }
    }

    Face {
        centre: TranslateViewModel.Setup
        // From its own file, as the face is shown: until then neither the card nor the module that draws its
        // progress marks is loaded, and most launches never show it.
        sourceComponent: Loader {
            Component.onCompleted: setSource(Qt.resolvedUrl("ReadinessScroller.qml"), {model: root.model})
        }
    }
}
