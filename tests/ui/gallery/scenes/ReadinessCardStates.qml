import QtQuick
import Orvinta

// The setup card alone, tall enough for a row in every state.
Rectangle {
    id: scene

    required property TranslateViewModel model

    width: 460
    // Fixed: the grab comes before a window would follow the card's height.
    height: 760
    color: Theme.windowBackground

    ReadinessCard {
        id: card
        x: 16
        y: 16
        width: scene.width - 32
        card: scene.model.readinessCard
    }
}
