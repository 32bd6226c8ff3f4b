import QtQuick
import Orvinta

// The content of the main window: the required-update screen while an update is required and no meeting is in
// progress; otherwise the main screen. Switching screens makes the new one afresh and removes the old one with
// everything in it (the translate screen and its work, the sheets).
Item {
    id: root

    required property RootViewModel model
    required property AppEnvironment app

    Loader {
        anchors.fill: parent
        sourceComponent: root.model.requiredUpdate ? requiredScreen : mainScreen
    }

    Component {
        id: requiredScreen
        RequiredUpdateView {
            model: root.model.requiredUpdate
        }
    }

    Component {
        id: mainScreen
        MainScreen {
            model: root.model
            app: root.app
        }
    }

    Component.onCompleted: model.appear()
    Component.onDestruction: model.disappear()
}
