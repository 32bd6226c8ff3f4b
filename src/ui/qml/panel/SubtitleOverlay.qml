import QtQuick
import Orvinta

// The floating panel's content: at the bottom of the panel, centred, a bubble with the newest line large, the
// previous line's translation above it and the newest line's original below it. Nothing at all is drawn while
// the meeting has no line.
Item {
    id: root

    property SubtitleOverlayModel model

    // Without a model the overlay shows what an empty meeting shows: nothing.
    readonly property SubtitleOverlayModel shown: model ? model : nothing
    readonly property bool hasBubble: shown.hasBubble
    // Where the bubble is drawn (empty while nothing is): the only part of the overlay that takes the pointer.
    readonly property rect bubbleRect: hasBubble || bubble.visible
                                       ? Qt.rect(bubble.x, bubble.y, bubble.width, bubble.height)
                                       : Qt.rect(0, 0, 0, 0)
    readonly property real horizontalPadding: 26
    readonly property real verticalPadding: 16
    readonly property real bubbleRadius: 24

    SubtitleOverlayModel {
        id: nothing
    }

    Item {
        id: bubble

        // A new line (not a change of the same line) moves the bubble to its new size smoothly.
        property bool animatesChange: false
        readonly property real maximumTextWidth: root.width - 20 - 2 * root.horizontalPadding

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        width: Math.min(texts.implicitWidth, maximumTextWidth) + 2 * root.horizontalPadding
        height: Math.min(texts.implicitHeight + 2 * root.verticalPadding, root.height - 20)
        opacity: root.hasBubble ? 1 : 0
        visible: opacity > 0

        Behavior on opacity { NumberAnimation { duration: 200 } }
        Behavior on width {
            enabled: bubble.animatesChange
            NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
        }
        Behavior on height {
            enabled: bubble.animatesChange
            NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
        }

        Connections {
            target: root.shown
            function onLastLineIdChanged() {
                bubble.animatesChange = true
                Qt.callLater(() => { bubble.animatesChange = false })
            }
        }

        GlassSurface {
            anchors.fill: parent
            shape: GlassSurface.RoundedRectangle
            cornerRadius: root.bubbleRadius
        }

        Column {
            id: texts
            anchors.centerIn: parent
            spacing: 6

            SubtitleLine {
                objectName: "subtitlePrevious"
                anchors.horizontalCenter: parent.horizontalCenter
                line: root.shown.previous
                maximumWidth: bubble.maximumTextWidth
            }
            SubtitleLine {
                objectName: "subtitleLatest"
                anchors.horizontalCenter: parent.horizontalCenter
                line: root.shown.latest
                maximumWidth: bubble.maximumTextWidth
            }
            SubtitleLine {
                objectName: "subtitleLatestOriginal"
                anchors.horizontalCenter: parent.horizontalCenter
                line: root.shown.latestOriginal
                maximumWidth: bubble.maximumTextWidth
            }
        }
    }
}
