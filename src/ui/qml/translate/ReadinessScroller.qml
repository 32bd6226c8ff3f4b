import QtQuick
import QtQuick.Controls
import Orvinta

// The translate screen's setup face: the readiness card, scrolled when it is taller than the screen's centre.
Flickable {
    id: scroller

    required property TranslateViewModel model

    contentWidth: width
    contentHeight: cardBox.height
    clip: true
    interactive: contentHeight > height
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    Item {
        id: cardBox
        width: scroller.width
        height: card.implicitHeight + 2 * Theme.defaultPadding

        ReadinessCard {
            id: card
            objectName: "readinessCard"
            anchors.horizontalCenter: parent.horizontalCenter
            y: Theme.defaultPadding
            width: Math.min(implicitWidth, cardBox.width - 2 * Theme.defaultPadding)
            height: implicitHeight
            card: scroller.model.readinessCard
            hint: scroller.model.availabilityHint
        }
    }
}
