import QtQuick
import QtQuick.Controls
import Orvinta

// The history sheet's content (420 × 520): the list of saved meetings and, on top of it, the page of the
// meeting the user opens. It syncs once when it comes on screen.
Item {
    id: view

    required property HistoryModel model
    // "Done": the sheet should close.
    signal dismissed()

    // Shows the page of a listed meeting.
    function open(meetingId, transition) {
        const detail = view.model.openMeeting(meetingId)
        if (detail)
            stack.push(detailPage, {detail: detail}, transition === undefined ? StackView.PushTransition : transition)
    }

    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        initialItem: HistoryList {
            model: view.model
            onOpened: meetingId => view.open(meetingId)
            onDone: view.dismissed()
        }
    }

    Component {
        id: detailPage
        MeetingDetailView {
            onBack: stack.pop()
        }
    }

    Component.onCompleted: model.appear()
}
