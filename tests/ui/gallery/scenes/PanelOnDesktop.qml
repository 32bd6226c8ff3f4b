import QtQuick
import Orvinta

// The floating panel's content over a stand-in for another application's window (760 × 180, like the panel).
Rectangle {
    property SubtitleOverlayModel overlay

    width: 760
    height: 180
    gradient: Gradient {
        GradientStop { position: 0; color: "#1f3b5a" }
        GradientStop { position: 1; color: "#6a8caf" }
    }

    // Something of the application underneath, to show through the bubble.
    Column {
        x: 24; y: 18
        spacing: 10
        Repeater {
            model: 6
            Rectangle { width: 300 + (index % 3) * 120; height: 12; radius: 6; color: "#ffffff"; opacity: 0.35 }
        }
    }

    SubtitleOverlay {
        anchors.fill: parent
        model: parent.overlay
    }
}
