import QtQuick
import Orvinta

// The running transcript, oldest line at the top: one row per line, kept by the line's id, built only as it
// comes into view. It opens at the newest line and follows the end as lines arrive and grow, as long as the
// reader is at the end; a reader who scrolled up stays where they are until they come back down.
ListView {
    id: view

    required property TranscriptModel lines

    // Whether the view keeps the newest line in view.
    property bool followsEnd: true

    model: lines
    spacing: 20
    leftMargin: 20
    rightMargin: 20
    topMargin: 16
    bottomMargin: 16
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    delegate: TranscriptRow {
        required property int index
        required property string lineId

        objectName: "transcriptRow." + index
        width: view.width - view.leftMargin - view.rightMargin
        // A line still being spoken may grow long: its row shows the newest words. Once final it shows it all.
        showsEnd: !isFinal
    }

    function scrollToEnd() {
        if (followsEnd && count > 0)
            positionViewAtEnd()
    }

    onMovementEnded: followsEnd = atYEnd
    onCountChanged: Qt.callLater(scrollToEnd)
    onContentHeightChanged: Qt.callLater(scrollToEnd)
    onHeightChanged: Qt.callLater(scrollToEnd)
    Component.onCompleted: scrollToEnd()
}
